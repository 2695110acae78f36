#include "dtd/DoctypeWriter.h"
#include "dtd/DtdMessages.h"

#include "text/ContentWriter.h"
#include "text/NameSpeller.h"
#include "files/OutputFiles.h"
#include "text/OutputStreams.h"
#include "files/Paths.h"
#include "files/SystemIdUrls.h"
#include "core/Ascii.h"
#include "text/XmlOutputCommon.h"

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "MessageArg.h"
#include "Notation.h"
#include "Owner.h"

#include <algorithm>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

DoctypeWriter::DoctypeWriter(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                             ContentWriter &content, NameSpeller &names, OutputFiles &files,
                             SystemIdUrls &urls, DtdConverter &converter, CmdLineApp &app)
: options_(options), content_(content), names_(names), files_(files), urls_(urls),
  converter_(converter), app_(app), dtdLoc_(setup.dtdLoc), dtdPubId_(setup.dtdPubId),
  dtdFile_(setup.dtdFile), documentPath_(setup.documentPath), declaresSgmlNotation_(false),
  declareSubdocNotation_(DtdConverter::allDeclarations)
{
}

void DoctypeWriter::writeDoctype(const Dtd &dtd)
{
  bool models = declaresModels();
  if (models || options_.attlist || options_.id)
    converter_.prepare(dtd, models);
  prepareSubdocNotation(dtd);
  if (dtdFile_) {
    writeWithDtdFile(dtd);
    return;
  }
  Subset subset(content_.out(), false);
  if (options_.pullsInExternalEntities || options_.pullsInInternalEntities)
    open(subset, dtd);
  // With -x elements the subset declares what a DTD file would, so that
  // the document validates by itself; -x notation, ndata, attlist and id
  // have nothing to add.
  if (options_.elements)
    outputDtdDeclarations(subset, dtd, DtdConverter::allDeclarations);
  else {
    if (options_.notation)
      outputNotations(subset, dtd, DtdConverter::allDeclarations);
    if (options_.ndata)
      outputDataEntities(subset, dtd, DtdConverter::allDeclarations);
    if (options_.id || options_.attlist)
      outputAttlists(subset, dtd);
  }
  OutputCharStream &os = subset.out.stream();
  if (subset.open) {
    os << "]>";
    os.put(RE);
  }
  else if (dtdLoc_) {
    // Asked for by name: written even with nothing to declare.
    outputDoctypeStart(os, dtd);
    os << ">";
    os.put(RE);
  }
}

// The DTD's file holds what its own files declare; the DOCTYPE names it
// (relative to the document's directory with -o), and its internal subset
// keeps the side files and what the document's internal subset declares.
void DoctypeWriter::writeWithDtdFile(const Dtd &dtd)
{
  std::string written = files_.writeDtdFile(dtdFile_, convertedDtd(dtd));
  std::string named = documentPath_ ? trexl::relativePath(written, trexl::dirName(documentPath_))
                                    : written;
  dtdFileUrl_ = SystemIdUrls::pathToUrl(named);
  Subset subset(content_.out(), false);
  if (options_.pullsInExternalEntities || options_.pullsInInternalEntities)
    open(subset, dtd);
  outputDtdDeclarations(subset, dtd, DtdConverter::internalSubset);
  OutputCharStream &os = subset.out.stream();
  if (subset.open)
    os << "]>";
  else {
    outputDoctypeStart(os, dtd);
    os << ">";
  }
  os.put(RE);
}

// Written straight in the output encoding: its bytes are compared with
// those of a file that may hold it already.
std::string DoctypeWriter::convertedDtd(const Dtd &dtd)
{
  MemoryOutputByteStream bytes;
  Owner<OutputCharStream> stream(files_.makeStream(&bytes));
  TextSink file(stream.pointer());
  files_.writeFileHeader(*stream, true);
  Subset subset(file, true);
  outputDtdDeclarations(subset, dtd, DtdConverter::externalSubset);
  stream->flush();
  return bytes.bytes();
}

// Everything a DTD to validate against declares, from the files that
// `selection` takes.
void DoctypeWriter::outputDtdDeclarations(Subset &subset, const Dtd &dtd, Selection selection)
{
  outputNotations(subset, dtd, selection);
  outputDataEntities(subset, dtd, selection);
  converter_.writeInternalEntities(subset.out, dtd, selection, [&]() { open(subset, dtd); });
  outputElements(subset, dtd, selection);
}

// In the library's order, or, for a DTD to validate against (every document
// of a collection converts to the same), in the order of the declarations.
template<class Iter, class Decl, class Filter>
static std::vector<Decl> declarations(Iter iter, bool ordered, Filter wanted)
{
  std::vector<std::pair<std::vector<Index>, Decl> > keyed;
  for (Decl decl = iter.next(); !decl.isNull(); decl = iter.next())
    if (wanted(*decl))
      keyed.push_back(std::make_pair(ordered ? DtdConverter::textOrder(decl->defLocation())
                                           : std::vector<Index>(), decl));
  if (ordered)
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<std::vector<Index>, Decl> &a,
                        const std::pair<std::vector<Index>, Decl> &b) { return a.first < b.first; });
  std::vector<Decl> all;
  for (auto &entry : keyed)
    all.push_back(entry.second);
  return all;
}

// The public identifier of SGML's own notation, which XML has for a
// subdocument entity: an unparsed entity of that notation.
static const char sgmlNotationPublicId[] =
  "ISO 8879:1986//NOTATION Standard Generalized Markup Language//EN";

static bool isSgmlNotation(const Notation &notation)
{
  const StringC *pubId = notation.publicIdPointer();
  return pubId && equalsAscii(*pubId, sgmlNotationPublicId);
}

// Whether `selection` takes a subdocument entity.
static bool hasSubdocEntity(const Dtd &dtd, DtdConverter::Selection selection)
{
  Dtd::ConstEntityIter iter(dtd.generalEntityIter());
  for (ConstPtr<Entity> entity = iter.next(); !entity.isNull(); entity = iter.next())
    if (entity->asSubdocEntity() && DtdConverter::selects(selection, entity->defLocation()))
      return true;
  return false;
}

void DoctypeWriter::prepareSubdocNotation(const Dtd &dtd)
{
  subdocNotation_.resize(0);
  declaresSgmlNotation_ = false;
  declareSubdocNotation_ = DtdConverter::allDeclarations;
  if (!declaresModels() || !hasSubdocEntity(dtd, DtdConverter::allDeclarations))
    return;
  Dtd::ConstNotationIter iter(dtd.notationIter());
  for (ConstPtr<Notation> notation = iter.next(); !notation.isNull(); notation = iter.next())
    if (isSgmlNotation(*notation)) {
      subdocNotation_ = names_.notationName(notation->name());
      return;
    }
  // "SGML", or the first of SGML2, SGML3, ... that no notation has.
  appendAscii(subdocNotation_, "SGML");
  for (unsigned n = 2; dtd.lookupNotationTemp(subdocNotation_); n++) {
    subdocNotation_.resize(4);
    appendAscii(subdocNotation_, std::to_string(n).c_str());
  }
  // Declared once: in the DTD's file when a subdocument entity is there.
  if (dtdFile_)
    declareSubdocNotation_ = hasSubdocEntity(dtd, DtdConverter::externalSubset)
                             ? DtdConverter::externalSubset : DtdConverter::internalSubset;
  declaresSgmlNotation_ = true;
}

void DoctypeWriter::outputNotations(Subset &subset, const Dtd &dtd,
                                    Selection selection)
{
  auto selected = [selection](const EntityDecl &decl) {
    return DtdConverter::selects(selection, decl.defLocation());
  };
  for (const ConstPtr<Notation> &notation : declarations<Dtd::ConstNotationIter,
         ConstPtr<Notation> >(dtd.notationIter(), declaresModels(), selected)) {
    open(subset, dtd);
    OutputCharStream &os = subset.out.stream();
    os << "<!NOTATION " << names_.notationName(notation->name());
    outputExternalId(os, *notation);
    os << ">";
    os.put(RE);
    if (notation->attributeDefTemp()) {
      app_.setNextLocation(notation->defLocation());
      app_.message(DtdMessages::notationAttributes,
                   StringMessageArg(notation->name()));
    }
  }
  if (declaresSgmlNotation_ && selection == declareSubdocNotation_) {
    open(subset, dtd);
    OutputCharStream &os = subset.out.stream();
    os << "<!NOTATION " << subdocNotation_ << " PUBLIC \"" << sgmlNotationPublicId << "\">";
    os.put(RE);
  }
}

void DoctypeWriter::outputDataEntities(Subset &subset, const Dtd &dtd,
                                       Selection selection)
{
  bool subdocs = subdocNotation_.size() > 0;
  auto selected = [selection, subdocs](const Entity &entity) {
    return (entity.asExternalDataEntity() || (subdocs && entity.asSubdocEntity()))
           && DtdConverter::selects(selection, entity.defLocation());
  };
  for (const ConstPtr<Entity> &entity : declarations<Dtd::ConstEntityIter, ConstPtr<Entity> >(
         dtd.generalEntityIter(), declaresModels(), selected)) {
    const ExternalDataEntity *dataEntity = entity->asExternalDataEntity();
    open(subset, dtd);
    OutputCharStream &os = subset.out.stream();
    os << "<!ENTITY " << names_.entityName(entity->name());
    outputExternalId(os, *entity);
    if (!dataEntity) {
      // A subdocument: SGML data to XML.
      os << " NDATA " << subdocNotation_ << ">";
      os.put(RE);
      continue;
    }
    if (entity->dataType() != EntityDecl::ndata) {
      app_.setNextLocation(entity->defLocation());
      app_.message(DtdMessages::externalDataNdata, StringMessageArg(entity->name()));
    }
    os << " NDATA " << names_.notationName(dataEntity->notation()->name()) << ">";
    os.put(RE);
  }
}

// Each element type in the order of its declaration, with its attribute
// list and the defaults that XML can say.
void DoctypeWriter::outputElements(Subset &subset, const Dtd &dtd, Selection selection)
{
  for (const ElementType *type : converter_.elementTypes()) {
    if (!DtdConverter::selects(selection, type->definition()->location()))
      continue;
    open(subset, dtd);
    converter_.writeElement(subset.out, *type);
    if (const AttributeDefinitionList *defs = type->attributeDefTemp())
      converter_.writeAttlist(subset.out, *type, *defs, true);
  }
}

void DoctypeWriter::outputAttlists(Subset &subset, const Dtd &dtd)
{
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  for (const ElementType *type = iter.next(); type; type = iter.next()) {
    const AttributeDefinitionList *defs = type->attributeDefTemp();
    if (!defs)
      continue;
    if (options_.attlist) {
      open(subset, dtd);
      converter_.writeAttlist(subset.out, *type, *defs, false);
    }
    else if (defs->idIndex() != size_t(-1)) {
      open(subset, dtd);
      outputIdAttlist(subset.out.stream(), *type, *defs);
    }
  }
}

void DoctypeWriter::outputIdAttlist(OutputCharStream &os, const ElementType &type,
                                    const AttributeDefinitionList &defs)
{
  if (defs.idIndex() == size_t(-1))
    return;
  StringC typeName(names_.elementName(type));
  os << "<!ATTLIST " << typeName << " " << names_.attributeName(*defs.def(defs.idIndex()))
     << " ID #IMPLIED>";
  os.put(RE);
}

void DoctypeWriter::open(Subset &subset, const Dtd &dtd)
{
  if (subset.open)
    return;
  subset.open = true;
  OutputCharStream &os = subset.out.stream();
  outputDoctypeStart(os, dtd);
  os << " [";
  os.put(RE);
  if (options_.pullsInExternalEntities) {
    os << "<!ENTITY % external-entities SYSTEM \"" << files_.extEntitiesReference() << "\">";
    os.put(RE);
    os << "%external-entities;";
    os.put(RE);
  }
  if (options_.pullsInInternalEntities) {
    os << "<!ENTITY % internal-entities SYSTEM \"" << files_.intEntitiesReference() << "\">";
    os.put(RE);
    os << "%internal-entities;";
    os.put(RE);
  }
}

// "<!DOCTYPE", the document element's name and the XML DTD's identifiers
// from -p and -l (checked before the run: the system identifier lacks one
// of the quote marks).
void DoctypeWriter::outputDoctypeStart(OutputCharStream &os, const Dtd &dtd)
{
  os << "<!DOCTYPE " << names_.elementName(*dtd.documentElementType());
  if (!dtdLoc_) {
    if (dtdFileUrl_.size() > 0)
      os << " SYSTEM \"" << dtdFileUrl_ << "\"";
    return;
  }
  if (dtdPubId_)
    os << " PUBLIC \"" << app_.codingSystem()->convertIn(dtdPubId_) << "\" ";
  else
    os << " SYSTEM ";
  StringC systemId(app_.codingSystem()->convertIn(dtdLoc_));
  char quote = getQuoteMark(&systemId);
  os << quote << systemId << quote;
}

void DoctypeWriter::outputExternalId(OutputCharStream &os, const EntityDecl &decl)
{
  const StringC *pubIdP = decl.publicIdPointer();
  const StringC *declaredP = decl.systemIdPointer();
  // The library gives a notation no effective identifier.
  const StringC *sysIdP = decl.effectiveSystemIdPointer();
  if (!sysIdP)
    sysIdP = declaredP;
  if (pubIdP) {
    os << " PUBLIC \"" << *pubIdP << "\"";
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
      SystemIdUrls::filenameToUrl(declaredP ? *declaredP : *sysIdP, url);
      os << url;
      break;
    default:
      app_.setNextLocation(decl.defLocation());
      app_.message(DtdMessages::cannotConvertFsiToUrl, StringMessageArg(*sysIdP));
      break;
    }
  }
  os << "\"";
}

#ifdef SP_NAMESPACE
}
#endif
