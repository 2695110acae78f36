// The document type declaration, and system identifiers as URLs.

#include "XmlOutputEventHandler.h"

#include "Paths.h"
#include "XmlOutputCommon.h"
#include "XmlOutputMessages.h"

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "InputSource.h"
#include "MessageArg.h"
#include "Notation.h"
#include "Owner.h"
#include "StorageManager.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// System identifiers as URLs.

int XmlOutputEventHandler::fsiToUrl(const StringC &fsi, StringC &url)
{
  // The result steers outputExternalId: 1 means `url` holds the converted identifier, 0 that the
  // object could not be located or read so the declared identifier should stand in, and -1 that
  // the identifier has no single URL form and must be reported.
  ParsedSystemId parsedBuf;
  if (!entityManager_->parseSystemId(fsi, *systemCharset_, 0, 0, *app_, parsedBuf))
    return 0;
  // An identifier can name several storage objects to be read one after another, which one URL
  // cannot express.
  if (parsedBuf.size() != 1)
    return -1;
  // Tested before the open below, so a URL is converted without being fetched.
  if (strcmp(parsedBuf[0].storageManager->type(), "URL") == 0) {
    // Taken over as written, but a double quote would end the literal.
    const StringC &specId = parsedBuf[0].specId;
    for (size_t i = 0; i < specId.size(); i++) {
      if (specId[i] == '"') {
        static const Char quoteEscape[] = { '%', '2', '2' };
        url.append(quoteEscape, 3);
      }
      else
        url += specId[i];
    }
    return 1;
  }
  // Only to learn where the object is: a notation's program or a data
  // file still to come is no error of the document, so the entity
  // manager's complaints about it are not passed on.
  NullMessenger quiet;
  // The Owner deletes the input source on every return path below.
  Owner<InputSource> in(entityManager_->open(fsi, *systemCharset_,
                                             InputSourceOrigin::make(), 0, quiet));
  if (!in)
    return 0;
  // Reading one character makes the source try the object. An empty file also yields eE, so
  // accessError() is needed to tell it from one that cannot be read.
  Xchar c = in->get(quiet);
  StorageObjectLocation soLoc;
  if (c == InputSource::eE && in->accessError()) {
    // With a base identifier, the bare specId would not say where the object lies, so conversion
    // gives up. Without one, the specId is used as the file name even though the file could not be
    // read.
    if (parsedBuf[0].baseId.size() > 0)
      return 0;
    soLoc.storageObjectSpec = &parsedBuf[0];
    soLoc.actualStorageId = parsedBuf[0].specId;
  }
  else {
    // For a readable object the location comes from what the entity manager actually opened, not
    // from the identifier as written. Each link from the origin to its external info may be
    // missing, and then no URL can be formed.
    const Origin *origin = in->currentLocation().origin().pointer();
    if (!origin)
      return -1;
    const InputSourceOrigin *inputSourceOrigin = origin->asInputSourceOrigin();
    if (!inputSourceOrigin)
      return -1;
    const ExternalInfo *info = inputSourceOrigin->externalInfo();
    const ParsedSystemId *parsed = ExtendEntityManager::externalInfoParsedSystemId(info);
    if (!parsed || parsed->size() != 1)
      return -1;
    // Offset 0 asks for the storage object that holds the first character; `soLoc` then carries
    // both its specification and its actual name.
    if (!ExtendEntityManager::externalize(info, 0, soLoc))
      return -1;
  }
  // Only plain files have a name that filenameToUrl can turn into a URL; other storage types count
  // as not convertible.
  if (strcmp(soLoc.storageObjectSpec->storageManager->type(), "OSFILE") != 0)
    return -1;
  return filenameToUrl(soLoc.actualStorageId, url);
}

// Percent-encodes a file name byte by byte and appends it to `url`, without clearing what is
// there. The space in "my file" is 32, hex 20, so the result is "my%20file". A percent sign
// becomes "%25" and a double quote "%22", which therefore cannot end the literal the URL is
// written into. The result is always 1, so that fsiToUrl can pass it on as its own success code.
int XmlOutputEventHandler::filenameToUrl(const StringC &filename, StringC &url)
{
  static const char safe[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$-_.+!*'(),";
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < filename.size(); i++) {
    Char c = filename[i];
    // Characters above 127 are copied unchanged and are tested before the cast to char, so strchr
    // sees only ASCII. Zero needs its own test because strchr would match it with the terminator
    // of `safe`.
    if (c == '/' || c > 127 || (c != 0 && strchr(safe, char(c))))
      url += c;
    else {
      url += Char('%');
      url += Char(hex[(c >> 4) & 0xF]);
      url += Char(hex[c & 0xF]);
    }
  }
  return 1;
}

// The document type declaration.

void XmlOutputEventHandler::endProlog(EndPrologEvent *event)
{
  // XML allows one declaration, before the root: a subdocument's prolog
  // writes none.
  if (subdocDepth_ > 0) {
    delete event;
    return;
  }
  // Each part below starts the declaration only when it has something to write, so
  // `doctypeStarted` also tells the end of the method which closing form is needed.
  const Dtd &dtd = event->dtd();
  Boolean doctypeStarted = 0;
  // The side files are reached through parameter entities in the internal subset, so these options
  // need a subset even when nothing else is declared.
  if (options_.extDecl || options_.intDecl)
    maybeStartDoctype(doctypeStarted, dtd);
  if (options_.notation) {
    Dtd::ConstNotationIter iter(dtd.notationIter());
    for (ConstPtr<Notation> notation = iter.next(); !notation.isNull();
         notation = iter.next()) {
      maybeStartDoctype(doctypeStarted, dtd);
      os() << "<!NOTATION " << generalName(notation->name(), nameBuf_);
      outputExternalId(*notation);
      os() << ">";
      os().put(RE);
      // The notation's attributes are not written; the message names the notation that loses them.
      if (notation->attributeDefTemp()) {
        app_->setNextLocation(notation->defLocation());
        app_->message(XmlOutputMessages::notationAttributes,
                      StringMessageArg(notation->name()));
      }
    }
  }
  if (options_.ndata) {
    Dtd::ConstEntityIter iter(dtd.generalEntityIter());
    for (ConstPtr<Entity> entity = iter.next(); !entity.isNull();
         entity = iter.next()) {
      // Null for entities of other kinds, which are passed over here.
      const ExternalDataEntity *dataEntity = entity->asExternalDataEntity();
      if (!dataEntity)
        continue;
      maybeStartDoctype(doctypeStarted, dtd);
      os() << "<!ENTITY " << entity->name();
      outputExternalId(*entity);
      // External entities with another data type are still written as NDATA, the one unparsed kind
      // XML has, and the change is reported.
      if (entity->dataType() != EntityDecl::ndata) {
        app_->setNextLocation(entity->defLocation());
        app_->message(XmlOutputMessages::externalDataNdata,
                      StringMessageArg(entity->name()));
      }
      os() << " NDATA " << generalName(dataEntity->notation()->name(), nameBuf_) << ">";
      os().put(RE);
    }
  }
  if (options_.id || options_.attlist) {
    Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
    for (const ElementType *type = iter.next(); type; type = iter.next()) {
      const AttributeDefinitionList *defs = type->attributeDefTemp();
      if (!defs)
        continue;
      // A full attribute list already declares the ID attribute, so the short form below serves
      // only when `id` is set without `attlist`. Elements without an ID attribute, marked by an
      // index of size_t(-1), get no short declaration.
      if (options_.attlist) {
        maybeStartDoctype(doctypeStarted, dtd);
        outputAttlist(*type, *defs);
      }
      else if (defs->idIndex() != size_t(-1)) {
        maybeStartDoctype(doctypeStarted, dtd);
        os() << "<!ATTLIST " << generalName(type->name(), nameBuf_) << " "
             << generalName(defs->def(defs->idIndex())->name(), nameBuf_)
             << " ID #IMPLIED>";
        os().put(RE);
      }
    }
  }
  // An open subset is closed with "]>". Otherwise a declaration without a subset appears only if a
  // DTD location was given, and with neither there is no declaration at all.
  if (doctypeStarted) {
    os() << "]>";
    os().put(RE);
  }
  else if (dtdLoc_) {
    // Asked for by name: written even with nothing to declare.
    outputDoctypeStart(dtd);
    os() << ">";
    os().put(RE);
  }
  delete event;
}

// For the values "a" and "b" this writes " (a|b) #IMPLIED". The leading space parts the group from
// the attribute name or the NOTATION keyword before it.
static void outputTokenGroup(OutputCharStream &os, const Vector<StringC> &values)
{
  os << " (";
  for (size_t i = 0; i < values.size(); i++) {
    if (i > 0)
      os << "|";
    os << values[i];
  }
  os << ") #IMPLIED";
}

// Every attribute is declared #IMPLIED, so default values are not carried into the declaration.
// outputAttribute writes each value that is not implied into the tag itself.
void XmlOutputEventHandler::outputAttlist(const ElementType &type,
                                          const AttributeDefinitionList &defs)
{
  os() << "<!ATTLIST ";
  if (options_.preserveCase && type.origName().size() > 0)
    os() << type.origName();
  else
    os() << generalName(type.name(), nameBuf_);
  for (size_t i = 0; i < defs.size(); i++) {
    const AttributeDefinition *def = defs.def(i);
    os().put(RE);
    if (options_.preserveCase && def->origName().size() > 0)
      os() << def->origName();
    else
      os() << generalName(def->name(), nameBuf_);
    AttributeDefinitionDesc desc;
    // `values` below refers into `desc`, so `desc` must stay alive until the switch is done.
    def->getDesc(desc);
    // The library keeps no original spelling of NOTATION groups.
    const Vector<StringC> &values
      = options_.preserveCase && desc.origAllowedValues.size() > 0
          ? desc.origAllowedValues : desc.allowedValues;
    // XML has no name, number or number token types, but their values are all valid name tokens,
    // so they widen to NMTOKEN or, for lists, NMTOKENS.
    switch (desc.declaredValue) {
    case AttributeDefinitionDesc::cdata:
      os() << " CDATA #IMPLIED";
      break;
    case AttributeDefinitionDesc::name:
    case AttributeDefinitionDesc::number:
    case AttributeDefinitionDesc::nmtoken:
    case AttributeDefinitionDesc::nutoken:
      os() << " NMTOKEN #IMPLIED";
      break;
    case AttributeDefinitionDesc::names:
    case AttributeDefinitionDesc::numbers:
    case AttributeDefinitionDesc::nmtokens:
    case AttributeDefinitionDesc::nutokens:
      os() << " NMTOKENS #IMPLIED";
      break;
    case AttributeDefinitionDesc::entity:
      os() << " ENTITY #IMPLIED";
      break;
    case AttributeDefinitionDesc::entities:
      os() << " ENTITIES #IMPLIED";
      break;
    case AttributeDefinitionDesc::idref:
      os() << " IDREF #IMPLIED";
      break;
    case AttributeDefinitionDesc::idrefs:
      os() << " IDREFS #IMPLIED";
      break;
    case AttributeDefinitionDesc::id:
      os() << " ID #IMPLIED";
      break;
    case AttributeDefinitionDesc::notation:
      // Together with the group this gives, for example, " NOTATION (gif|tiff) #IMPLIED".
      os() << " NOTATION";
      outputTokenGroup(os(), values);
      break;
    case AttributeDefinitionDesc::nameTokenGroup:
      outputTokenGroup(os(), values);
      break;
    }
  }
  os() << ">";
  os().put(RE);
}

void XmlOutputEventHandler::maybeStartDoctype(Boolean &doctypeStarted,
                                              const Dtd &dtd)
{
  if (doctypeStarted)
    return;
  // Set before writing, so that later calls from endProlog, one for each declaration, add nothing.
  doctypeStarted = 1;
  outputDoctypeStart(dtd);
  os() << " [";
  os().put(RE);
  // A parameter entity must be declared before it is referenced, hence the pairs. In XML the first
  // declaration of an entity binds, so the external entities file takes precedence over the
  // internal one, and both over declarations that endProlog adds after them.
  if (options_.extDecl) {
    os() << "<!ENTITY % external-entities SYSTEM \""
         << sideFileReference(extEntsPath_) << "\">";
    os().put(RE);
    os() << "%external-entities;";
    os().put(RE);
  }
  if (options_.intDecl) {
    os() << "<!ENTITY % internal-entities SYSTEM \""
         << sideFileReference(intEntsPath_) << "\">";
    os().put(RE);
    os() << "%internal-entities;";
    os().put(RE);
  }
}

// A side file as the document names it: relative to the -o file's
// directory, or as the output directory was given.
StringC XmlOutputEventHandler::sideFileReference(const std::string &path)
{
  if (!documentPath_)
    return pathToStringC(path);
  return pathToStringC(trexl::relativePath(path, trexl::dirName(documentPath_)));
}

// "<!DOCTYPE", the document element's name and the XML DTD's identifiers
// from -p and -l (checked before the run: the system identifier lacks one
// of the quote marks).
void XmlOutputEventHandler::outputDoctypeStart(const Dtd &dtd)
{
  const StringC &name = dtd.documentElementType()->name();
  os() << "<!DOCTYPE ";
  if (options_.lower) {
    for (size_t i = 0; i < name.size(); i++)
      os().put(lowerSubst_[name[i]]);
  }
  else
    os() << name;
  // Without a system identifier the public one is dropped too, since XML does not allow PUBLIC
  // alone in a document type declaration.
  if (!dtdLoc_)
    return;
  if (dtdPubId_)
    os() << " PUBLIC \"" << app_->codingSystem()->convertIn(dtdPubId_) << "\" ";
  else
    os() << " SYSTEM ";
  StringC systemId(app_->codingSystem()->convertIn(dtdLoc_));
  // A location holding a double quote is put between apostrophes. It is written unescaped, because
  // references are not expanded in a system literal.
  char quote = getQuoteMark(&systemId);
  os() << quote << systemId << quote;
}

void XmlOutputEventHandler::outputExternalId(const EntityDecl &decl)
{
  const StringC *pubIdP = decl.publicIdPointer();
  const StringC *declaredP = decl.systemIdPointer();
  // The library gives a notation no effective identifier.
  const StringC *sysIdP = decl.effectiveSystemIdPointer();
  if (!sysIdP)
    sysIdP = declaredP;
  if (pubIdP) {
    os() << " PUBLIC \"" << *pubIdP << "\"";
    // XML lets a notation have a public identifier alone. An entity needs a system literal as
    // well, so without an identifier it gets an empty one.
    if (decl.declType() == EntityDecl::notation && !sysIdP)
      return;
    os() << " \"";
  }
  else
    os() << " SYSTEM \"";
  if (sysIdP) {
    StringC url;
    switch (fsiToUrl(*sysIdP, url)) {
    case 1:
      os() << url;
      break;
    case 0:
      // Not found or not readable now (a program, a file still to come):
      // the identifier as declared is the best literal there is.
      url.resize(0);
      // The declared form is preferred to the effective one, and only percent-encoded: "my viewer"
      // becomes "my%20viewer".
      filenameToUrl(declaredP ? *declaredP : *sysIdP, url);
      os() << url;
      break;
    default:
      // The literal stays empty here; the message gives the identifier that could not be
      // converted.
      app_->setNextLocation(decl.defLocation());
      app_->message(XmlOutputMessages::cannotConvertFsiToUrl,
                    StringMessageArg(*sysIdP));
      break;
    }
  }
  os() << "\"";
}

#ifdef SP_NAMESPACE
}
#endif
