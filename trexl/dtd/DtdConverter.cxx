/*
 * Turns the element types, attribute lists and internal general entities of a parsed SGML DTD into
 * XML declarations. For element types, prepare() must come first: it drops what was learnt of the
 * former DTD, and names, sorted types and inclusion sets are then built at first use. A content
 * model goes from the parser's tokens to a ModelNode tree, through ContentModel::convert() with
 * its inclusions and exclusions, and out as text, after a comment when it had to be loosened.
 * Element types are handled throughout by their index in the DTD, which is also the index into
 * xmlNames_. writeInternalEntities() is handed its DTD and needs no prepare().
 */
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
#include <string>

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

// In SGML an element whose CONREF attribute is specified has no content, whatever its model
// requires, so convertModel() passes this on to the conversion. A type without an attribute list
// has null `defs` and gives false.
bool hasConref(const ElementType &type)
{
  const AttributeDefinitionList *defs = type.attributeDefTemp();
  for (size_t i = 0; defs && i < defs->size(); i++)
    if (defs->def(i)->isConref())
      return true;
  return false;
}

} // namespace

DtdConverter::DtdConverter(const SdataCharTable *sdataChars, OmittedChars &omitted,
                           NameSpeller &names, Messenger &mgr)
: sdataChars_(sdataChars), omitted_(omitted), names_(names), dtd_(0), learnt_(false),
  attlists_(sdataChars, omitted, names, mgr)
{
}

// A declaration from the document's own file (its internal subset, or an
// internal parameter entity referenced there) is the document's; one from
// any external entity is the DTD's.
bool DtdConverter::selects(Selection selection, const Location &loc)
{
  if (selection == allDeclarations)
    return true;
  // Read where the DOCTYPE's external identifier is referenced, or in an
  // entity referenced there: an external entity that the internal subset
  // references is the document's own.
  for (const Origin *origin = loc.origin().pointer(); origin;
       origin = origin->parent().origin().pointer()) {
    // The walk goes outward, so nesting does not matter: for a declaration in a parameter entity
    // that the DTD's file references, the first origin is that entity and a later one the doctype
    // entity, which makes it externalSubset. An origin need not have an entity, hence the null
    // test.
    const Entity *entity = origin->entity();
    if (entity && entity->declType() == EntityDecl::doctype)
      return selection == externalSubset;
  }
  return selection == internalSubset;
}

// The offsets of a location from the document down: the order of the
// text as the parser read it.
std::vector<Index> DtdConverter::textOrder(const Location &loc)
{
  std::vector<Index> order;
  // Offsets are gathered from the innermost outward, then reversed. A declaration at offset 40 of
  // an entity referenced at offset 120 of the document gives {120, 40}, which compares after {100}
  // and before {130}, just where the entity's text is read in.
  for (const Location *l = &loc; !l->origin().isNull(); l = &l->origin()->parent())
    order.push_back(l->index());
  std::reverse(order.begin(), order.end());
  return order;
}

// Compares by character code, so the order does not depend on a locale; a name that is a prefix of
// another comes first.
static bool nameBefore(const StringC &a, const StringC &b)
{
  return std::lexicographical_compare(a.data(), a.data() + a.size(), b.data(),
                                      b.data() + b.size());
}

void DtdConverter::prepare(const Dtd &dtd)
{
  // Only the address is kept: the DTD must stay alive until the next prepare() or the last use of
  // what was learnt.
  dtd_ = &dtd;
  learnt_ = false;
  types_.clear();
  xmlNames_.clear();
  // Null is what makes convertModel() compute the sets again. Sets kept from another DTD would be
  // looked up with indexes that mean other element types here.
  inclusions_.reset();
}

const std::vector<const ElementType *> &DtdConverter::elementTypes()
{
  learnTypes();
  return types_;
}

void DtdConverter::learnTypes()
{
  if (learnt_)
    return;
  learnt_ = true;
  const Dtd &dtd = *dtd_;
  size_t n = dtd.nElementTypeIndex();
  xmlNames_.assign(n, StringC());
  // The order of the declarations, which every document of the DTD shares.
  std::vector<std::pair<std::vector<Index>, const ElementType *> > ordered;
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  for (const ElementType *type = iter.next(); type; type = iter.next()) {
    if (type->index() >= n)
      continue;
    // Types without a definition get a name too, since a content model can refer to an element
    // that the DTD never declares. Only defined ones go on to be sorted and returned by
    // elementTypes().
    xmlNames_[type->index()] = names_.elementName(type, type->name());
    if (type->definition() && !type->definition()->undefined())
      ordered.push_back(std::make_pair(textOrder(type->definition()->location()), type));
  }
  // One SGML declaration may name a group of element types, which then share a position. The name
  // decides between them, as std::sort promises no order among equals and the output would
  // otherwise vary.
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
}

// What stands below each type (through its model or ANY), its inclusions
// and exclusions, followed to the inclusions in force in each.
void DtdConverter::computeInclusions(size_t n)
{
  // Each set grows at most once per inclusion: a DTD takes far less.
  static const unsigned long long workLimit = 400000000ULL;
  // One node for each element type index, so that children, inclusions and exclusions can refer to
  // types by number. Types without a definition keep the node they were constructed with.
  std::vector<trexl::InclusionSets::Type> graph(n);
  for (const ElementType *type : types_) {
    const ElementDefinition *def = type->definition();
    trexl::InclusionSets::Type &node = graph[type->index()];
    node.any = def->declaredContent() == ElementDefinition::any;
    if (def->declaredContent() == ElementDefinition::modelGroup)
      forEachToken(*def->compiledModelGroup()->modelGroup(), [&](const ContentToken &token, size_t) {
        // Both groups and #PCDATA are passed over here: a group is no leaf, and the leaf of
        // #PCDATA has no element type. The elements inside a group are still met as tokens of
        // their own.
        const LeafContentToken *leaf = token.asLeafContentToken();
        if (leaf && leaf->elementType() && leaf->elementType()->index() < n)
          node.children.push_back(unsigned(leaf->elementType()->index()));
      });
    for (size_t i = 0; i < def->nInclusions(); i++)
      if (def->inclusion(i)->index() < n)
        node.inclusions.push_back(unsigned(def->inclusion(i)->index()));
    for (size_t i = 0; i < def->nExclusions(); i++)
      if (def->exclusion(i)->index() < n)
        node.exclusions.push_back(unsigned(def->exclusion(i)->index()));
  }
  inclusions_.reset(new trexl::InclusionSets(graph, workLimit));
}

// Valid only for types of the prepared DTD, whose indexes fit xmlNames_. The reference points into
// that vector and lasts until the next prepare().
const StringC &DtdConverter::typeName(const ElementType &type)
{
  learnTypes();
  return xmlNames_[type.index()];
}

// Recurses once for each level of nesting, so convertModel() checks the depth before calling it. A
// model (a, (b | c)+)? becomes an optional seq of element a and a choice with plus, which holds
// elements b and c.
ModelNode DtdConverter::fromToken(const ContentToken &token)
{
  // Starts as a sequence, so the switch below has to change the kind only for the other two
  // connectors.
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

// The names and #PCDATA of a model too deep to convert, found without
// recursion: any number of them in any order.
ContentModel::Result DtdConverter::tooDeep(const ContentToken &model, size_t depth,
                                           const std::vector<unsigned> &inclusions)
{
  ContentModel::Result result;
  std::vector<unsigned> names;
  // Keeps each name single, as XML forbids a repeated name in mixed content. A model with #PCDATA,
  // a, b and a again, with inclusions b and c, ends as (#PCDATA | a | b | c)*.
  std::vector<bool> seen(xmlNames_.size(), false);
  bool text = false;
  forEachToken(model, [&](const ContentToken &token, size_t) {
    const LeafContentToken *leaf = token.asLeafContentToken();
    if (!leaf)
      return;
    const ElementType *type = leaf->elementType();
    if (!type)
      text = true;
    else if (type->index() < seen.size() && !seen[type->index()]) {
      seen[type->index()] = true;
      names.push_back(unsigned(type->index()));
    }
  });
  for (unsigned name : inclusions)
    if (!seen[name]) {
      seen[name] = true;
      names.push_back(name);
    }
  ModelNode group(ModelNode::choice, ModelNode::rep);
  // Goes in ahead of the names because XML's mixed content must begin with #PCDATA.
  if (text)
    group.members.push_back(ModelNode(ModelNode::pcdata));
  for (unsigned name : names) {
    ModelNode element(ModelNode::element);
    element.name = name;
    group.members.push_back(element);
  }
  result.model = std::move(group);
  result.mixed = text;
  StringC why;
  appendAscii(why, "groups nested ");
  appendAscii(why, std::to_string(depth).c_str());
  appendAscii(why, " deep, more than the ");
  appendAscii(why, std::to_string(maxModelDepth).c_str());
  appendAscii(why, " converted: any number of its elements in any order");
  result.loosened.push_back(why);
  return result;
}

ContentModel::Result DtdConverter::convertModel(const ElementType &type)
{
  const ElementDefinition *def = type.definition();
  const ContentToken &model = *def->compiledModelGroup()->modelGroup();
  // The types have to be learnt first: computeInclusions() fills its graph from types_, and an
  // empty list would give no inclusions at all.
  if (!inclusions_) {
    learnTypes();
    computeInclusions(dtd_->nElementTypeIndex());
  }
  std::vector<unsigned> inclusions = inclusions_->of(unsigned(type.index())), exclusions;
  for (size_t i = 0; i < def->nExclusions(); i++)
    exclusions.push_back(unsigned(def->exclusion(i)->index()));
  size_t depth = 0;
  forEachToken(model, [&](const ContentToken &, size_t d) { depth = std::max(depth, d); });
  // Has to come before fromToken(), whose recursion it bounds. A depth of 256 is still converted,
  // 257 is not.
  if (depth > maxModelDepth)
    return tooDeep(model, depth, inclusions);
  ContentModel::Result result
    = ContentModel::convert(fromToken(model), inclusions, exclusions, hasConref(type), xmlNames_);
  // A type with no inclusions in force lost nothing by the limit, so its declaration carries no
  // remark.
  if (!inclusions_->complete() && !inclusions.empty()) {
    StringC why;
    appendAscii(why, "every inclusion of the DTD, which were too many to follow to each type");
    result.loosened.push_back(why);
  }
  return result;
}

void DtdConverter::writeElement(TextSink &out, const ElementType &type)
{
  const ElementDefinition *def = type.definition();
  std::vector<StringC> reasons;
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
    // XML has no declared content of CDATA or RCDATA; character data without child elements is the
    // nearest it can declare.
    appendAscii(content, "(#PCDATA)");
    break;
  case ElementDefinition::modelGroup: {
    ContentModel::Result result = convertModel(type);
    reasons = result.loosened;
    content = ContentModel::text(result.model, result.mixed, xmlNames_);
    break;
  }
  }
  // What was given up, in the DTD's names.
  if (!reasons.empty()) {
    // Several reasons share one comment, as in "para: first reason; second reason". It is written
    // to the same sink ahead of the declaration and so stays part of that declaration's text.
    StringC why(typeName(type));
    appendAscii(why, ": ");
    for (size_t i = 0; i < reasons.size(); i++) {
      if (i > 0)
        appendAscii(why, "; ");
      why += reasons[i];
    }
    writeDtdComment(out.stream(), why);
  }
  OutputCharStream &os = out.stream();
  os << "<!ELEMENT " << typeName(type) << " " << content << ">";
  os.put(RE);
}

void DtdConverter::writeAttlist(TextSink &out, const ElementType &type,
                                const AttributeDefinitionList &defs, bool validating)
{
  attlists_.write(out, type, typeName(type), defs, validating);
}

void DtdConverter::writeInternalEntities(DtdDeclarations &out, const Dtd &dtd,
                                         Selection selection)
{
  Dtd::ConstEntityIter iter(dtd.generalEntityIter());
  std::vector<ConstPtr<Entity> > entities;
  for (ConstPtr<Entity> entity = iter.next(); !entity.isNull(); entity = iter.next())
    if (entity->asInternalEntity() && !InternalEntities::isPredefinedName(entity->name())
        && selects(selection, entity->defLocation()))
      entities.push_back(entity);
  // Sorted by name, so that the output does not hang on the order in which the entity table is
  // iterated.
  std::sort(entities.begin(), entities.end(),
            [](const ConstPtr<Entity> &a, const ConstPtr<Entity> &b) {
              return nameBefore(a->name(), b->name());
            });
  for (const ConstPtr<Entity> &entity : entities) {
    const StringC &text = entity->asInternalEntity()->string();
    const StringC *chars = 0;
    // CDATA text can always be declared, SDATA only when the table knows its characters, and other
    // data types not at all, save SGML text without markup. So "R & D" is declared as a CDATA
    // entity but skipped as SGML text.
    bool declarable = entity->dataType() == EntityDecl::cdata;
    if (entity->dataType() == EntityDecl::sdata)
      declarable = (chars = sdataCharacters(sdataChars_, text.data(), text.size())) != 0;
    // Markup in SGML is not markup in XML: only plain text.
    if (entity->dataType() == EntityDecl::sgmlText)
      declarable = std::find(text.data(), text.data() + text.size(), Char('<'))
                     == text.data() + text.size()
                   && std::find(text.data(), text.data() + text.size(), Char('&'))
                        == text.data() + text.size();
    // Leaves before begin(), so a skipped entity starts no declaration; from there on begin() and
    // end() must stay paired.
    if (!declarable)
      continue;
    const StringC &name = names_.entityName(entity->name());
    TextSink &sink = out.begin(DtdDeclarations::entity, name);
    OutputCharStream &os = sink.stream();
    os << "<!ENTITY " << name << " \"";
    // Set only for SDATA entities, whose replacement characters go out as character references
    // instead of the entity's own text.
    if (chars)
      outputCharacterReferences(os, *chars);
    else
      writeDtdLiteral(sink, text, &omitted_);
    os << "\">";
    os.put(RE);
    out.end();
  }
}

#ifdef SP_NAMESPACE
}
#endif
