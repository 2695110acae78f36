/*
 * Writes the document type declaration of the XML output from the SGML DTD: the external
 * identifier, references to the entity files, notations, data entities and attribute lists, as the
 * options ask. The opening is lazy: a flag passed by reference from writeDoctype through the
 * output methods lets the first one with something to declare write the "<!DOCTYPE" part and the
 * "[". writeDoctype alone closes it. Output goes to the stream of the ContentWriter, and names are
 * mapped through NameCase.
 */
#include "DoctypeWriter.h"

#include "ContentWriter.h"
#include "NameCase.h"
#include "OutputFiles.h"
#include "SystemIdUrls.h"
#include "XmlOutputCommon.h"
#include "XmlOutputMessages.h"

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "MessageArg.h"
#include "Notation.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// dtdLoc_ and dtdPubId_ may be null. The public identifier counts only when dtdLoc_ is set, since
// XML wants a system identifier after it.
DoctypeWriter::DoctypeWriter(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                             ContentWriter &content, NameCase &names, OutputFiles &files,
                             SystemIdUrls &urls, CmdLineApp &app)
: options_(options), content_(content), names_(names), files_(files), urls_(urls),
  app_(app), dtdLoc_(setup.dtdLoc), dtdPubId_(setup.dtdPubId)
{
}

void DoctypeWriter::writeDoctype(const Dtd &dtd)
{
  Boolean doctypeStarted = 0;
  // The entity references are written by the opening itself, so these options start the
  // declaration even if nothing else follows.
  if (options_.extDecl || options_.intDecl)
    maybeStartDoctype(doctypeStarted, dtd);
  if (options_.notation)
    outputNotations(doctypeStarted, dtd);
  if (options_.ndata)
    outputDataEntities(doctypeStarted, dtd);
  if (options_.id || options_.attlist)
    outputAttlists(doctypeStarted, dtd);
  OutputCharStream &os = content_.os();
  // Closes the internal subset opened by maybeStartDoctype. With nothing declared and no dtdLoc_,
  // no declaration is written at all.
  if (doctypeStarted) {
    os << "]>";
    os.put(RE);
  }
  else if (dtdLoc_) {
    // Asked for by name: written even with nothing to declare.
    outputDoctypeStart(dtd);
    os << ">";
    os.put(RE);
  }
}

void DoctypeWriter::outputNotations(Boolean &doctypeStarted, const Dtd &dtd)
{
  Dtd::ConstNotationIter iter(dtd.notationIter());
  for (ConstPtr<Notation> notation = iter.next(); !notation.isNull();
       notation = iter.next()) {
    maybeStartDoctype(doctypeStarted, dtd);
    content_.os() << "<!NOTATION " << names_.generalName(notation->name());
    outputExternalId(*notation);
    content_.os() << ">";
    content_.os().put(RE);
    // XML notations have no attributes, so these are left out and reported; the notation itself is
    // already written.
    if (notation->attributeDefTemp()) {
      app_.setNextLocation(notation->defLocation());
      app_.message(XmlOutputMessages::notationAttributes,
                   StringMessageArg(notation->name()));
    }
  }
}

void DoctypeWriter::outputDataEntities(Boolean &doctypeStarted, const Dtd &dtd)
{
  Dtd::ConstEntityIter iter(dtd.generalEntityIter());
  for (ConstPtr<Entity> entity = iter.next(); !entity.isNull(); entity = iter.next()) {
    // Other general entities are passed over here, and the declaration is not opened for them.
    const ExternalDataEntity *dataEntity = entity->asExternalDataEntity();
    if (!dataEntity)
      continue;
    maybeStartDoctype(doctypeStarted, dtd);
    content_.os() << "<!ENTITY " << entity->name();
    outputExternalId(*entity);
    // XML knows only NDATA for external data, so other data types are reported and still written
    // as NDATA.
    if (entity->dataType() != EntityDecl::ndata) {
      app_.setNextLocation(entity->defLocation());
      app_.message(XmlOutputMessages::externalDataNdata, StringMessageArg(entity->name()));
    }
    // The notation name takes the same mapping as in outputNotations, so that the reference
    // matches its declaration.
    content_.os() << " NDATA " << names_.generalName(dataEntity->notation()->name()) << ">";
    content_.os().put(RE);
  }
}

void DoctypeWriter::outputAttlists(Boolean &doctypeStarted, const Dtd &dtd)
{
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  for (const ElementType *type = iter.next(); type; type = iter.next()) {
    const AttributeDefinitionList *defs = type->attributeDefTemp();
    if (!defs)
      continue;
    // The full list already holds the ID attribute, so the short form is written only when
    // `attlist` is off. An idIndex of size_t(-1) means there is no ID.
    if (options_.attlist) {
      maybeStartDoctype(doctypeStarted, dtd);
      outputAttlist(*type, *defs);
    }
    else if (defs->idIndex() != size_t(-1)) {
      maybeStartDoctype(doctypeStarted, dtd);
      StringC typeName(names_.generalName(type->name()));
      content_.os() << "<!ATTLIST " << typeName << " "
                    << names_.generalName(defs->def(defs->idIndex())->name())
                    << " ID #IMPLIED>";
      content_.os().put(RE);
    }
  }
}

static void outputTokenGroup(OutputCharStream &os, const Vector<StringC> &values)
{
  // Starts with a space so that it fits after an attribute name or after NOTATION: values a and b
  // give " (a|b) #IMPLIED".
  os << " (";
  for (size_t i = 0; i < values.size(); i++) {
    if (i > 0)
      os << "|";
    os << values[i];
  }
  os << ") #IMPLIED";
}

void DoctypeWriter::outputAttlist(const ElementType &type,
                                  const AttributeDefinitionList &defs)
{
  OutputCharStream &os = content_.os();
  os << "<!ATTLIST " << names_.elementName(&type, type.name());
  // Each attribute is written as #IMPLIED whatever its SGML default, so the list carries types but
  // neither defaults nor required attributes.
  for (size_t i = 0; i < defs.size(); i++) {
    const AttributeDefinition *def = defs.def(i);
    os.put(RE);
    os << names_.attributeName(*def, def->name());
    AttributeDefinitionDesc desc;
    def->getDesc(desc);
    // The library keeps no original spelling of NOTATION groups.
    const Vector<StringC> &values
      = options_.preserveCase && desc.origAllowedValues.size() > 0
          ? desc.origAllowedValues : desc.allowedValues;
    switch (desc.declaredValue) {
    case AttributeDefinitionDesc::cdata:
      os << " CDATA #IMPLIED";
      break;
    // XML has no number or name types. NMTOKEN also takes values that begin with a digit, so it
    // covers all four.
    case AttributeDefinitionDesc::name:
    case AttributeDefinitionDesc::number:
    case AttributeDefinitionDesc::nmtoken:
    case AttributeDefinitionDesc::nutoken:
      os << " NMTOKEN #IMPLIED";
      break;
    case AttributeDefinitionDesc::names:
    case AttributeDefinitionDesc::numbers:
    case AttributeDefinitionDesc::nmtokens:
    case AttributeDefinitionDesc::nutokens:
      os << " NMTOKENS #IMPLIED";
      break;
    case AttributeDefinitionDesc::entity:
      os << " ENTITY #IMPLIED";
      break;
    case AttributeDefinitionDesc::entities:
      os << " ENTITIES #IMPLIED";
      break;
    case AttributeDefinitionDesc::idref:
      os << " IDREF #IMPLIED";
      break;
    case AttributeDefinitionDesc::idrefs:
      os << " IDREFS #IMPLIED";
      break;
    case AttributeDefinitionDesc::id:
      os << " ID #IMPLIED";
      break;
    case AttributeDefinitionDesc::notation:
      os << " NOTATION";
      outputTokenGroup(os, values);
      break;
    case AttributeDefinitionDesc::nameTokenGroup:
      outputTokenGroup(os, values);
      break;
    }
  }
  os << ">";
  os.put(RE);
}

void DoctypeWriter::maybeStartDoctype(Boolean &doctypeStarted, const Dtd &dtd)
{
  // Makes repeated calls harmless, so each writer can call this before every declaration.
  if (doctypeStarted)
    return;
  doctypeStarted = 1;
  outputDoctypeStart(dtd);
  OutputCharStream &os = content_.os();
  os << " [";
  os.put(RE);
  // The parameter entity is declared and then referenced at once, as XML wants the declaration
  // first. Both files are thus read before the declarations that follow.
  if (options_.extDecl) {
    os << "<!ENTITY % external-entities SYSTEM \"" << files_.extEntitiesReference() << "\">";
    os.put(RE);
    os << "%external-entities;";
    os.put(RE);
  }
  if (options_.intDecl) {
    os << "<!ENTITY % internal-entities SYSTEM \"" << files_.intEntitiesReference() << "\">";
    os.put(RE);
    os << "%internal-entities;";
    os.put(RE);
  }
}

// "<!DOCTYPE", the document element's name and the XML DTD's identifiers
// from -p and -l (checked before the run: the system identifier lacks one
// of the quote marks).
void DoctypeWriter::outputDoctypeStart(const Dtd &dtd)
{
  // Leaves the declaration open: the caller adds either " [" or ">". The DTD must have a document
  // element type, as it is used without a check.
  const StringC &name = dtd.documentElementType()->name();
  OutputCharStream &os = content_.os();
  os << "<!DOCTYPE ";
  if (options_.lower) {
    for (size_t i = 0; i < name.size(); i++)
      os.put(names_.unfold(name[i]));
  }
  else
    os << name;
  if (!dtdLoc_)
    return;
  if (dtdPubId_)
    os << " PUBLIC \"" << app_.codingSystem()->convertIn(dtdPubId_) << "\" ";
  else
    os << " SYSTEM ";
  // The identifier is converted from the application's coding system to internal characters before
  // a quote mark is chosen that it does not contain.
  StringC systemId(app_.codingSystem()->convertIn(dtdLoc_));
  char quote = getQuoteMark(&systemId);
  os << quote << systemId << quote;
}

void DoctypeWriter::outputExternalId(const EntityDecl &decl)
{
  const StringC *pubIdP = decl.publicIdPointer();
  const StringC *declaredP = decl.systemIdPointer();
  // The library gives a notation no effective identifier.
  const StringC *sysIdP = decl.effectiveSystemIdPointer();
  // The effective identifier is preferred; the declared one stands in when there is none.
  if (!sysIdP)
    sysIdP = declaredP;
  OutputCharStream &os = content_.os();
  if (pubIdP) {
    os << " PUBLIC \"" << *pubIdP << "\"";
    // XML lets a notation have a public identifier alone, but an entity must have a system literal
    // after it.
    if (decl.declType() == EntityDecl::notation && !sysIdP)
      return;
    os << " \"";
  }
  else
    os << " SYSTEM \"";
  if (sysIdP) {
    StringC url;
    // 1 means the URL can be used as it is, 0 falls back to the declared identifier, and other
    // results are reported.
    switch (urls_.fsiToUrl(*sysIdP, url)) {
    case 1:
      os << url;
      break;
    case 0:
      // Not found or not readable now (a program, a file still to come):
      // the identifier as declared is the best literal there is.
      url.resize(0);
      SystemIdUrls::filenameToUrl(declaredP ? *declaredP : *sysIdP, url);
      os << url;
      break;
    default:
      // Nothing is written between the quotes in this case, but the closing quote below still
      // follows, so the literal is ended properly.
      app_.setNextLocation(decl.defLocation());
      app_.message(XmlOutputMessages::cannotConvertFsiToUrl, StringMessageArg(*sysIdP));
      break;
    }
  }
  os << "\"";
}

#ifdef SP_NAMESPACE
}
#endif
