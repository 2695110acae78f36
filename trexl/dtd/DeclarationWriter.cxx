/*
 * Turns a DTD's notations, external entities, element types and attribute lists into XML
 * declarations, each opened in the output with begin() and closed with end(). Both public entry
 * points prepare the converter first, then settle the name of the subdocument notation, since the
 * notation and entity writers read it to decide what to write. The validating path chooses that
 * name from the DTD and sorts declarations by their place in the text. The flag path empties it,
 * which leaves subdocument entities out, and keeps the library's order.
 */
#include "dtd/DeclarationWriter.h"
#include "dtd/DtdMessages.h"

#include "core/Ascii.h"
#include "files/SystemIdUrls.h"
#include "text/NameSpeller.h"
#include "text/XmlOutputCommon.h"

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "MessageArg.h"
#include "Notation.h"

#include <algorithm>
#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// The public identifier of SGML's own notation, which XML has for a
// subdocument entity: an unparsed entity of that notation.
const char sgmlNotationPublicId[] =
  "ISO 8879:1986//NOTATION Standard Generalized Markup Language//EN";

bool isSgmlNotation(const Notation &notation)
{
  // A notation with a system identifier alone has no public one to compare, so it never matches.
  const StringC *pubId = notation.publicIdPointer();
  return pubId && equalsAscii(*pubId, sgmlNotationPublicId);
}

// Whether `selection` takes a subdocument entity.
bool hasSubdocEntity(const Dtd &dtd, DtdConverter::Selection selection)
{
  Dtd::ConstEntityIter iter(dtd.generalEntityIter());
  for (ConstPtr<Entity> entity = iter.next(); !entity.isNull(); entity = iter.next())
    if (entity->asSubdocEntity() && DtdConverter::selects(selection, entity->defLocation()))
      return true;
  return false;
}

// The declarations `wanted` takes, in the library's order or, `ordered`,
// in the order of their text (every document of a DTD has the same).
template<class Iter, class Decl, class Filter>
std::vector<Decl> declarations(Iter iter, bool ordered, Filter wanted)
{
  // Each declaration is paired with its sort key; unordered, the keys stay empty and the sort is
  // skipped.
  std::vector<std::pair<std::vector<Index>, Decl> > keyed;
  for (Decl decl = iter.next(); !decl.isNull(); decl = iter.next())
    if (wanted(*decl))
      keyed.push_back(std::make_pair(ordered ? DtdConverter::textOrder(decl->defLocation())
                                           : std::vector<Index>(), decl));
  // Keys compare index by index, a shorter one before its extensions: {3}, then {3, 1}, then {4}.
  // Only the keys are compared, and the stable sort leaves declarations with equal keys in the
  // library's order.
  if (ordered)
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<std::vector<Index>, Decl> &a,
                        const std::pair<std::vector<Index>, Decl> &b) { return a.first < b.first; });
  std::vector<Decl> all;
  for (auto &entry : keyed)
    all.push_back(entry.second);
  return all;
}

} // namespace

// The four references are kept, not copied, so what they refer to must outlive the writer.
DeclarationWriter::DeclarationWriter(NameSpeller &names, SystemIdUrls &urls,
                                     DtdConverter &converter, Messenger &mgr)
: names_(names), urls_(urls), converter_(converter), mgr_(mgr), dtdHasSubdocNotation_(false)
{
}

void DeclarationWriter::writeValidating(const Dtd &dtd, Selection selection,
                                        DtdDeclarations &out)
{
  converter_.prepare(dtd);
  // Must run before the three writers below. It looks at the whole DTD and not at the selection,
  // so that the two subsets, written by separate calls, agree on one name.
  chooseSubdocNotation(dtd);
  writeNotations(dtd, selection, true, out);
  writeSubdocNotation(dtd, selection, out);
  writeDataEntities(dtd, selection, true, out);
  converter_.writeInternalEntities(out, dtd, selection);
  writeElements(dtd, selection, out);
}

void DeclarationWriter::writeFlagForms(const Dtd &dtd, const XmlOutputOptions &options,
                                       DtdDeclarations &out)
{
  converter_.prepare(dtd);
  // Clearing the name is enough to drop subdocument entities: the flag beside it is read only by
  // writeSubdocNotation, which this path does not call.
  subdocNotation_.resize(0);
  if (options.notation)
    writeNotations(dtd, DtdConverter::allDeclarations, false, out);
  if (options.ndata)
    writeDataEntities(dtd, DtdConverter::allDeclarations, false, out);
  // When both are asked for, the full attribute list is written and the ID form is not, so no ID
  // attribute is declared twice.
  if (!options.attlist && !options.id)
    return;
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  for (const ElementType *type = iter.next(); type; type = iter.next()) {
    const AttributeDefinitionList *defs = type->attributeDefTemp();
    if (!defs)
      continue;
    if (options.attlist) {
      converter_.writeAttlist(out.begin(DtdDeclarations::attlist, names_.elementName(*type)),
                              *type, *defs, false);
      out.end();
    }
    else
      writeIdAttlist(*type, *defs, out);
  }
}

// The DTD's own notation of SGML's public identifier, or "SGML", or the
// first of SGML2, SGML3, ... that no notation has.
void DeclarationWriter::chooseSubdocNotation(const Dtd &dtd)
{
  // Both members last from one call to the next, so a name left by an earlier DTD must go first.
  // If there is no subdocument entity the name stays empty, and the writers take that to mean
  // there is nothing to do.
  subdocNotation_.resize(0);
  dtdHasSubdocNotation_ = false;
  if (!hasSubdocEntity(dtd, DtdConverter::allDeclarations))
    return;
  Dtd::ConstNotationIter iter(dtd.notationIter());
  for (ConstPtr<Notation> notation = iter.next(); !notation.isNull(); notation = iter.next())
    if (isSgmlNotation(*notation)) {
      // Spelled as writeNotations spells it, so that the NDATA reference matches the declaration.
      subdocNotation_ = names_.notationName(notation->name());
      dtdHasSubdocNotation_ = true;
      return;
    }
  appendAscii(subdocNotation_, "SGML");
  for (unsigned n = 2; dtd.lookupNotationTemp(subdocNotation_); n++) {
    // Cuts the previous number off, back to the four letters of "SGML". With SGML and SGML2 taken,
    // the name goes from SGML to SGML2, back to SGML, then to SGML3, which is free and ends the
    // loop.
    subdocNotation_.resize(4);
    appendAscii(subdocNotation_, std::to_string(n).c_str());
  }
}

void DeclarationWriter::writeNotations(const Dtd &dtd, Selection selection, bool ordered,
                                       DtdDeclarations &out)
{
  auto selected = [selection](const EntityDecl &decl) {
    return DtdConverter::selects(selection, decl.defLocation());
  };
  for (const ConstPtr<Notation> &notation : declarations<Dtd::ConstNotationIter,
         ConstPtr<Notation> >(dtd.notationIter(), ordered, selected)) {
    const StringC &name = names_.notationName(notation->name());
    OutputCharStream &os = out.begin(DtdDeclarations::notation, name).stream();
    os << "<!NOTATION " << name;
    writeExternalId(os, *notation);
    os << ">";
    os.put(RE);
    out.end();
    // The attributes are only reported, at the notation's own location; the notation itself is
    // already written.
    if (notation->attributeDefTemp()) {
      mgr_.setNextLocation(notation->defLocation());
      mgr_.message(DtdMessages::notationAttributes, StringMessageArg(notation->name()));
    }
  }
}

// Declared once: with the external subset when a subdocument entity is
// there, else with the internal subset.
void DeclarationWriter::writeSubdocNotation(const Dtd &dtd, Selection selection,
                                            DtdDeclarations &out)
{
  // With subdocument entities in both subsets, the internal call returns here and the external one
  // writes the notation. With some in the internal subset only, the external call finds none and
  // the internal one writes it.
  if (subdocNotation_.size() == 0 || dtdHasSubdocNotation_ || !hasSubdocEntity(dtd, selection)
      || (selection == DtdConverter::internalSubset
          && hasSubdocEntity(dtd, DtdConverter::externalSubset)))
    return;
  OutputCharStream &os = out.begin(DtdDeclarations::notation, subdocNotation_).stream();
  os << "<!NOTATION " << subdocNotation_ << " PUBLIC \"" << sgmlNotationPublicId << "\">";
  os.put(RE);
  out.end();
}

void DeclarationWriter::writeDataEntities(const Dtd &dtd, Selection selection, bool ordered,
                                          DtdDeclarations &out)
{
  bool subdocs = subdocNotation_.size() > 0;
  auto selected = [selection, subdocs](const Entity &entity) {
    return (entity.asExternalDataEntity() || (subdocs && entity.asSubdocEntity()))
           && DtdConverter::selects(selection, entity.defLocation());
  };
  for (const ConstPtr<Entity> &entity : declarations<Dtd::ConstEntityIter, ConstPtr<Entity> >(
         dtd.generalEntityIter(), ordered, selected)) {
    // Null means a subdocument entity, as the filter lets through no other kind.
    const ExternalDataEntity *dataEntity = entity->asExternalDataEntity();
    const StringC &name = names_.entityName(entity->name());
    OutputCharStream &os = out.begin(DtdDeclarations::entity, name).stream();
    os << "<!ENTITY " << name;
    writeExternalId(os, *entity);
    if (!dataEntity)
      // A subdocument: SGML data to XML.
      os << " NDATA " << subdocNotation_;
    else {
      // XML has only NDATA for external data, so any other data type is reported and still written
      // as NDATA.
      if (entity->dataType() != EntityDecl::ndata) {
        mgr_.setNextLocation(entity->defLocation());
        mgr_.message(DtdMessages::externalDataNdata, StringMessageArg(entity->name()));
      }
      os << " NDATA " << names_.notationName(dataEntity->notation()->name());
    }
    os << ">";
    os.put(RE);
    out.end();
  }
}

// Each element type in the order of its declaration, with its attribute
// list.
void DeclarationWriter::writeElements(const Dtd &dtd, Selection selection,
                                      DtdDeclarations &out)
{
  // Most internal subsets declare none: the types are learnt only for one.
  bool any = false;
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  // Stops at the first match. A type that has no definition, or only an undefined one, does not
  // count.
  for (const ElementType *type = iter.next(); type && !any; type = iter.next())
    any = type->definition() && !type->definition()->undefined()
          && DtdConverter::selects(selection, type->definition()->location());
  if (!any)
    return;
  for (const ElementType *type : converter_.elementTypes()) {
    // Relies on elementTypes() giving only types that have a definition.
    if (!DtdConverter::selects(selection, type->definition()->location()))
      continue;
    const StringC &name = names_.elementName(*type);
    converter_.writeElement(out.begin(DtdDeclarations::element, name), *type);
    out.end();
    if (const AttributeDefinitionList *defs = type->attributeDefTemp()) {
      // True keeps the defaults that XML can say, where the flag form passes false to make every
      // attribute #IMPLIED.
      converter_.writeAttlist(out.begin(DtdDeclarations::attlist, name), *type, *defs, true);
      out.end();
    }
  }
}

void DeclarationWriter::writeIdAttlist(const ElementType &type,
                                       const AttributeDefinitionList &defs,
                                       DtdDeclarations &out)
{
  // An index of -1 means the list has no ID attribute; any other value is used below to look up
  // its definition.
  if (defs.idIndex() == size_t(-1))
    return;
  StringC typeName(names_.elementName(type));
  OutputCharStream &os = out.begin(DtdDeclarations::attlist, typeName).stream();
  os << "<!ATTLIST " << typeName << " " << names_.attributeName(*defs.def(defs.idIndex()))
     << " ID #IMPLIED>";
  os.put(RE);
  out.end();
}

// Writes PUBLIC with both literals, PUBLIC with one, or SYSTEM. XML lets only a notation stop
// after the public identifier, so an entity without a system identifier gets an empty literal:
// PUBLIC "p" "". With neither identifier the result is SYSTEM "".
void DeclarationWriter::writeExternalId(OutputCharStream &os, const EntityDecl &decl)
{
  const StringC *pubIdP = decl.publicIdPointer();
  const StringC *declaredP = decl.systemIdPointer();
  // The library gives a notation no effective identifier.
  const StringC *sysIdP = decl.effectiveSystemIdPointer();
  if (!sysIdP)
    sysIdP = declaredP;
  if (pubIdP) {
    os << " PUBLIC \"" << *pubIdP << "\"";
    // Must return before the second quote is opened, as the closing one at the end would be
    // skipped.
    if (decl.declType() == EntityDecl::notation && !sysIdP)
      return;
    os << " \"";
  }
  else
    os << " SYSTEM \"";
  if (sysIdP) {
    StringC url;
    switch (urls_.fsiToUrl(*sysIdP, url)) {
    case 1:
      os << url;
      break;
    case 0:
      // Not found or not readable now (a program, a file still to come):
      // the identifier as declared is the best literal there is.
      url.resize(0);
      // The effective identifier is used only when none was declared, as for an entity declared
      // with just a public identifier.
      SystemIdUrls::filenameToUrl(declaredP ? *declaredP : *sysIdP, url);
      os << url;
      break;
    // The literal stays empty, but its closing quote is still written below, so the declaration
    // keeps its form.
    default:
      mgr_.setNextLocation(decl.defLocation());
      mgr_.message(DtdMessages::cannotConvertFsiToUrl, StringMessageArg(*sysIdP));
      break;
    }
  }
  os << "\"";
}

#ifdef SP_NAMESPACE
}
#endif
