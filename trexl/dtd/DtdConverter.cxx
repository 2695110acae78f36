#include "dtd/DtdConverter.h"
#include "dtd/DtdMessages.h"

#include "dtd/DtdText.h"
#include "entities/InternalEntities.h"
#include "text/NameSpeller.h"
#include "entities/SdataCharTable.h"
#include "text/XmlOutputCommon.h"

#include "Attribute.h"
#include "ContentToken.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "MessageArg.h"
#include "Text.h"

#include <algorithm>
#include <deque>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

ModelNode::Occurrence occurrenceOf(const ContentToken &token)
{
  switch (token.occurrenceIndicator()) {
  case ContentToken::opt:
    return ModelNode::opt;
  case ContentToken::plus:
    return ModelNode::plus;
  case ContentToken::rep:
    return ModelNode::rep;
  default:
    return ModelNode::once;
  }
}

// The element types a model names.
void namedTypes(const ContentToken &token, std::vector<const ElementType *> &into)
{
  if (const ModelGroup *group = token.asModelGroup()) {
    for (unsigned i = 0; i < group->nMembers(); i++)
      namedTypes(group->member(i), into);
  }
  else if (const LeafContentToken *leaf = token.asLeafContentToken()) {
    if (leaf->elementType())
      into.push_back(leaf->elementType());
  }
}

bool hasConref(const ElementType &type)
{
  const AttributeDefinitionList *defs = type.attributeDefTemp();
  for (size_t i = 0; defs && i < defs->size(); i++)
    if (defs->def(i)->isConref())
      return true;
  return false;
}

} // namespace

DtdConverter::DtdConverter(const XmlOutputOptions &options, const SdataCharTable *sdataChars,
                           OmittedChars &omitted, NameSpeller &names, Messenger &mgr)
: options_(options), sdataChars_(sdataChars), omitted_(omitted), names_(names), mgr_(mgr),
  attlists_(options, sdataChars, omitted, names, mgr)
{
}

// A declaration from the document's own file (its internal subset, or an
// internal parameter entity referenced there) is the document's; one from
// any external entity is the DTD's.
bool DtdConverter::selects(Selection selection, const Location &loc)
{
  if (selection == allDeclarations)
    return true;
  for (const Origin *origin = loc.origin().pointer(); origin;
       origin = origin->parent().origin().pointer()) {
    const Entity *entity = origin->entity();
    if (entity && entity->asExternalEntity())
      return selection == externalSubset;
  }
  return selection == internalSubset;
}

// The offsets of a location from the document down: the order of the
// text as the parser read it.
std::vector<Index> DtdConverter::textOrder(const Location &loc)
{
  std::vector<Index> order;
  for (const Location *l = &loc; !l->origin().isNull(); l = &l->origin()->parent())
    order.push_back(l->index());
  std::reverse(order.begin(), order.end());
  return order;
}

static bool nameBefore(const StringC &a, const StringC &b)
{
  return std::lexicographical_compare(a.data(), a.data() + a.size(), b.data(),
                                      b.data() + b.size());
}

void DtdConverter::prepare(const Dtd &dtd, bool models)
{
  size_t n = dtd.nElementTypeIndex();
  xmlNames_.assign(n, StringC());
  sgmlNames_.assign(n, StringC());
  // The order of the declarations, which every document of the DTD shares.
  std::vector<std::pair<std::vector<Index>, const ElementType *> > ordered;
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  for (const ElementType *type = iter.next(); type; type = iter.next()) {
    if (type->index() >= n)
      continue;
    xmlNames_[type->index()] = names_.elementName(type, type->name());
    sgmlNames_[type->index()] = type->name();
    if (type->definition() && !type->definition()->undefined())
      ordered.push_back(std::make_pair(textOrder(type->definition()->location()), type));
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const std::pair<std::vector<Index>, const ElementType *> &a,
               const std::pair<std::vector<Index>, const ElementType *> &b) {
              if (a.first != b.first)
                return a.first < b.first;
              return nameBefore(a.second->name(), b.second->name());
            });
  types_.clear();
  for (const auto &entry : ordered)
    types_.push_back(entry.second);
  if (models)
    computeInclusions(dtd);
}

// I(E): the inclusions of E and of every element type that can contain
// E, directly or through inclusions; they do not reach EMPTY, CDATA or
// RCDATA content, and ANY takes every element anyway.
void DtdConverter::computeInclusions(const Dtd &dtd)
{
  size_t n = dtd.nElementTypeIndex();
  inclusions_.assign(n, std::vector<unsigned>());
  std::vector<std::vector<const ElementType *> > children(n);
  for (const ElementType *type : types_) {
    const ElementDefinition *def = type->definition();
    std::vector<const ElementType *> &into = children[type->index()];
    if (def->declaredContent() == ElementDefinition::any)
      into = types_;
    else if (def->declaredContent() == ElementDefinition::modelGroup)
      namedTypes(*def->compiledModelGroup()->modelGroup(), into);
    for (size_t i = 0; i < def->nInclusions(); i++)
      into.push_back(def->inclusion(i));
  }
  for (const ElementType *including : types_) {
    const ElementDefinition *def = including->definition();
    if (def->nInclusions() == 0)
      continue;
    std::vector<unsigned> names;
    for (size_t i = 0; i < def->nInclusions(); i++)
      names.push_back(def->inclusion(i)->index());
    std::vector<bool> seen(n, false);
    std::deque<const ElementType *> queue(1, including);
    seen[including->index()] = true;
    while (!queue.empty()) {
      const ElementType *type = queue.front();
      queue.pop_front();
      if (type->definition() && !type->definition()->undefined()
          && declaredContentOf(*type) == ElementDefinition::modelGroup) {
        std::vector<unsigned> &set = inclusions_[type->index()];
        for (unsigned name : names)
          if (std::find(set.begin(), set.end(), name) == set.end())
            set.push_back(name);
      }
      for (const ElementType *child : children[type->index()])
        if (child->index() < n && !seen[child->index()]) {
          seen[child->index()] = true;
          queue.push_back(child);
        }
    }
  }
}

const StringC &DtdConverter::typeName(const ElementType &type)
{
  return xmlNames_[type.index()];
}

ModelNode DtdConverter::fromToken(const ContentToken &token)
{
  ModelNode node(ModelNode::seq, occurrenceOf(token));
  if (const ModelGroup *group = token.asModelGroup()) {
    switch (group->connector()) {
    case ModelGroup::andConnector:
      node.kind = ModelNode::all;
      break;
    case ModelGroup::orConnector:
      node.kind = ModelNode::choice;
      break;
    default:
      break;
    }
    node.members.reserve(group->nMembers());
    for (unsigned i = 0; i < group->nMembers(); i++)
      node.members.push_back(fromToken(group->member(i)));
    return node;
  }
  const ElementType *type = token.asLeafContentToken()->elementType();
  if (!type) {
    // #PCDATA has no occurrence of its own (the library gives it one).
    node.kind = ModelNode::pcdata;
    node.occurrence = ModelNode::once;
    return node;
  }
  node.kind = ModelNode::element;
  node.name = unsigned(type->index());
  return node;
}

// The SGML declaration, as the comment before a loosened one quotes it.
StringC DtdConverter::sgmlDeclaration(const ElementType &type)
{
  const ElementDefinition *def = type.definition();
  StringC text;
  appendAscii(text, "<!ELEMENT ");
  text += type.name();
  if (def->omittedTagSpec()) {
    appendAscii(text, def->canOmitStartTag() ? " O" : " -");
    appendAscii(text, def->canOmitEndTag() ? " O" : " -");
  }
  text += Char(' ');
  static const char *const keywords[] = { 0, "ANY", "CDATA", "RCDATA", "EMPTY" };
  if (def->declaredContent() == ElementDefinition::modelGroup)
    text += ContentModel::sgmlText(fromToken(*def->compiledModelGroup()->modelGroup()),
                                   sgmlNames_);
  else
    appendAscii(text, keywords[def->declaredContent()]);
  for (int pass = 0; pass < 2; pass++) {
    size_t count = pass == 0 ? def->nInclusions() : def->nExclusions();
    if (count == 0)
      continue;
    appendAscii(text, pass == 0 ? " +(" : " -(");
    for (size_t i = 0; i < count; i++) {
      if (i > 0)
        text += Char('|');
      text += (pass == 0 ? def->inclusion(i) : def->exclusion(i))->name();
    }
    text += Char(')');
  }
  text += Char('>');
  return text;
}

void DtdConverter::writeElement(TextSink &out, const ElementType &type)
{
  const ElementDefinition *def = type.definition();
  std::vector<std::string> reasons;
  StringC content;
  switch (def->declaredContent()) {
  case ElementDefinition::empty:
    appendAscii(content, "EMPTY");
    break;
  case ElementDefinition::any:
    appendAscii(content, "ANY");
    break;
  case ElementDefinition::cdata:
  case ElementDefinition::rcdata:
    appendAscii(content, "(#PCDATA)");
    break;
  case ElementDefinition::modelGroup: {
    ContentModel::Result result
      = ContentModel::convert(fromToken(*def->compiledModelGroup()->modelGroup()),
                              inclusions_[type.index()], hasConref(type));
    reasons = result.loosened;
    content = ContentModel::text(result.model, result.mixed, xmlNames_);
    break;
  }
  }
  if (def->nExclusions() > 0)
    reasons.push_back("exclusions dropped");
  if (!reasons.empty()) {
    StringC why;
    appendAscii(why, "loosened (");
    for (size_t i = 0; i < reasons.size(); i++) {
      if (i > 0)
        appendAscii(why, "; ");
      appendAscii(why, reasons[i].c_str());
    }
    appendAscii(why, "): ");
    why += sgmlDeclaration(type);
    writeDtdComment(out.stream(), why);
  }
  OutputCharStream &os = out.stream();
  os << "<!ELEMENT " << typeName(type) << " " << content << ">";
  os.put(RE);
}

void DtdConverter::writeAttlist(TextSink &out, const ElementType &type,
                                const AttributeDefinitionList &defs, bool realDefaults)
{
  attlists_.write(out, type, typeName(type), defs, realDefaults);
}

void DtdConverter::writeInternalEntities(TextSink &out, const Dtd &dtd, Selection selection,
                                         const std::function<void()> &beforeFirst)
{
  Dtd::ConstEntityIter iter(dtd.generalEntityIter());
  std::vector<ConstPtr<Entity> > entities;
  for (ConstPtr<Entity> entity = iter.next(); !entity.isNull(); entity = iter.next())
    if (entity->asInternalEntity() && !InternalEntities::isPredefinedName(entity->name())
        && selects(selection, entity->defLocation()))
      entities.push_back(entity);
  std::sort(entities.begin(), entities.end(),
            [](const ConstPtr<Entity> &a, const ConstPtr<Entity> &b) {
              return nameBefore(a->name(), b->name());
            });
  for (const ConstPtr<Entity> &entity : entities) {
    const StringC &text = entity->asInternalEntity()->string();
    const StringC *chars = 0;
    bool declarable = entity->dataType() == EntityDecl::cdata;
    if (entity->dataType() == EntityDecl::sdata)
      declarable = (chars = sdataCharacters(sdataChars_, text.data(), text.size())) != 0;
    // Markup in SGML is not markup in XML: only plain text.
    if (entity->dataType() == EntityDecl::sgmlText)
      declarable = std::find(text.data(), text.data() + text.size(), Char('<'))
                     == text.data() + text.size()
                   && std::find(text.data(), text.data() + text.size(), Char('&'))
                        == text.data() + text.size();
    if (!declarable)
      continue;
    beforeFirst();
    OutputCharStream &os = out.stream();
    os << "<!ENTITY " << names_.entityName(entity->name()) << " \"";
    if (chars)
      outputCharacterReferences(os, *chars);
    else
      writeDtdLiteral(out, text, &omitted_);
    os << "\">";
    os.put(RE);
  }
}

void DtdConverter::warnUndeclarable(const Dtd &dtd)
{
  Dtd::ConstEntityIter iter(dtd.generalEntityIter());
  for (ConstPtr<Entity> entity = iter.next(); !entity.isNull(); entity = iter.next())
    if (entity->asSubdocEntity()) {
      mgr_.setNextLocation(entity->defLocation());
      mgr_.message(DtdMessages::subdocEntityDeclared, StringMessageArg(entity->name()));
    }
}

#ifdef SP_NAMESPACE
}
#endif
