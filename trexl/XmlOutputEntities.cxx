// Entity references, input sources, SDATA, and the preserved entities
// with their files and declarations.

#include "XmlOutputEventHandler.h"

#include "Fatal.h"
#include "OutputFile.h"
#include "Paths.h"
#include "SdataCharTable.h"
#include "XmlChars.h"
#include "XmlOutputCommon.h"
#include "XmlOutputMessages.h"

#include "Entity.h"
#include "InputSource.h"
#include "InternalInputSource.h"
#include "Location.h"
#include "MessageArg.h"
#include "ParserApp.h"
#include "SgmlParser.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Deeper than any real document nests subdocuments; stops a subdocument
// that refers to itself before the stack runs out.
static const unsigned maxSubdocDepth = 64;

void XmlOutputEventHandler::beginSpan(StrOutputCharStream *capture)
{
  EntitySpan span = { capture, elementDepth_, elementDepth_ };
  spans_.push_back(span);
}

// Whether the innermost preserved entity, now closing, held whole
// elements: no end tag of an element opened before it, none left open.
Boolean XmlOutputEventHandler::endSpan()
{
  EntitySpan span = spans_.back();
  spans_.pop_back();
  if (!spans_.empty() && span.minDepth < spans_.back().minDepth)
    spans_.back().minDepth = span.minDepth;
  return span.minDepth >= span.baseDepth && elementDepth_ == span.baseDepth;
}

void XmlOutputEventHandler::outputSdataInAttribute(const Char *p, size_t length,
                                                   const Location &loc)
{
  const Origin *origin = loc.origin().pointer();
  const EntityOrigin *entityOrigin = origin ? origin->asEntityOrigin() : 0;
  const Entity *entity = entityOrigin ? entityOrigin->entity() : 0;
  if (!entity)
    outputData(p, length, 1, 0);
  else
    outputSdata(entity->name(), p, length, 1);
}

void XmlOutputEventHandler::sdataEntity(SdataEntityEvent *event)
{
  eventLoc_ = &event->location();
  outputSdata(event->entity()->name(), event->data(), event->dataLength(), 0);
  delete event;
}

// An SDATA reference in content or, with `inLit`, in an attribute value,
// where a processing instruction is text of the value and so escaped.
void XmlOutputEventHandler::outputSdata(const StringC &name, const Char *text,
                                        size_t length, Boolean inLit)
{
  const StringC *chars = 0;
  if (options_.sdataAsChars && !options_.sdataAsPi && sdataChars_)
    chars = sdataChars_->characters(text, length);
  if (options_.expInt) {
    if (chars)
      outputData(chars->data(), chars->size(), inLit, 0);
    else if (!options_.sdataAsPi)
      outputData(text, length, inLit, 0);
    else {
      if (inLit)
        os() << "&lt;?sdataEntity " << name << " &quot;";
      else
        os() << "<?sdataEntity " << name << " ";
      outputData(text, length, inLit, 0);
      os() << (inLit ? "&quot; ?&gt;" : " ?>");
    }
    return;
  }
  os() << "&" << name << ";";
  if (!beginSideDeclaration(name))
    return;
  if (chars)
    declareSdataChars(name, *chars);
  else if (options_.sdataAsPi) {
    os() << "<!ENTITY " << name << "  '<?sdataEntity " << name << (inLit ? " \"" : " ");
    outputData(text, length, inLit, 1);
    os() << (inLit ? "\" ?>'>" : " ?>'>");
    os().put(RE);
  }
  else {
    os() << "<!ENTITY " << name << " \"";
    outputData(text, length, 1, 0);
    os() << "\"> <!-- originally sdata entity -->\n";
  }
  endSideDeclaration();
}

// As the XML versions of the ISO sets declare them: every character as a
// reference, and the characters that are markup in the replacement text
// escaped twice, since a single reference is expanded when the
// declaration is read.
void XmlOutputEventHandler::declareSdataChars(const StringC &name, const StringC &chars)
{
  os() << "<!ENTITY " << name << " \"";
  for (size_t i = 0; i < chars.size(); i++) {
    Char c = chars[i];
    if (c == '<' || c == '&')
      os() << "&#38;#" << (unsigned long)c << ";";
    else {
      static const char hex[] = "0123456789ABCDEF";
      os() << "&#x";
      int digits = 4;
      while (digits < 6 && (c >> (4 * digits)) != 0)
        digits++;
      for (int d = digits - 1; d >= 0; d--)
        os().put(Char(hex[(c >> (4 * d)) & 0xF]));
      os() << ";";
    }
  }
  os() << "\">\n";
}

void XmlOutputEventHandler::externalDataEntity(ExternalDataEntityEvent *event)
{
  fatal(XmlOutputMessages::externalDataEntityReference, event->entity()->name(),
        event->location());
}

void XmlOutputEventHandler::subdocEntity(SubdocEntityEvent *event)
{
  const SubdocEntity *entity = event->entity();
  if (options_.expExt) {
    if (subdocDepth_ >= maxSubdocDepth)
      fatal(XmlOutputMessages::subdocNestingTooDeep, entity->name(),
            event->location());
    SgmlParser::Params params;
    params.subdocInheritActiveLinkTypes = 1;
    params.subdocReferenced = 1;
    params.origin = event->entityOrigin()->copy();
    params.parent = &static_cast<ParserApp *>(app_)->parser();
    params.sysid = entity->externalId().effectiveSystemId();
    params.entityType = SgmlParser::Params::subdoc;
    SgmlParser parser(params);
    // The nested prolog must not write a second document type declaration.
    subdocDepth_++;
    parser.parseAll(*this);
    subdocDepth_--;
  }
  else
    os() << "&" << entity->name() << ";";
  delete event;
}

void XmlOutputEventHandler::entityDefaulted(EntityDefaultedEvent *event)
{
  if (options_.reportEnts) {
    const ExternalEntity *entity = event->entity().asExternalEntity();
    if (entity && entity->systemIdPointer())
      os() << "<?entityResolved " << *entity->systemIdPointer() << " ?>";
  }
  delete event;
}

// Input sources: where preserved entities are diverted.

static void findEntity(InputSource *in, const EntityDecl *&decl, const Entity *&entity)
{
  const Origin *origin = in->currentLocation().origin().pointer();
  decl = origin ? origin->entityDecl() : 0;
  entity = origin ? origin->entity() : 0;
}

static void outputIdOrNull(OutputCharStream &os, const StringC *id)
{
  if (id)
    os << *id;
  else
    os << "NULL";
}

void XmlOutputEventHandler::inputOpened(InputSource *in)
{
  if (inDtd_)
    return;
  const EntityDecl *decl;
  const Entity *entity;
  findEntity(in, decl, entity);
  if (!decl || !entity) {
    if (options_.reportIS)
      os() << "<?inputOpened effectiveSystemID=\"NULL\" "
              "systemID=\"NULL\" publicID=\"NULL\" ?>";
    return;
  }
  const ExternalEntity *external = entity->asExternalEntity();
  if (external) {
    if (options_.reportIS) {
      os() << "<?inputOpened effectiveSystemID=\"";
      outputIdOrNull(os(), decl->effectiveSystemIdPointer());
      os() << "\" systemID=\"";
      outputIdOrNull(os(), decl->systemIdPointer());
      os() << "\" publicID=\"";
      outputIdOrNull(os(), decl->publicIdPointer());
      os() << "\" ?>";
    }
    Boolean firstSeen = checkFirstSeen(entity->name());
    if (!options_.expExt)
      openExternalEntity(*external, firstSeen);
  }
  else if (entity->asInternalEntity()) {
    if (!options_.expInt)
      openInternalEntity();
  }
  else
    fatal(XmlOutputMessages::unexpectedEntityType, entity->name());
}

void XmlOutputEventHandler::inputClosed(InputSource *in)
{
  if (inDtd_)
    return;
  const EntityDecl *decl;
  const Entity *entity;
  findEntity(in, decl, entity);
  if (!decl || !entity) {
    if (options_.reportIS)
      os() << "<?inputClosed ?>";
    return;
  }
  const ExternalEntity *external = entity->asExternalEntity();
  const InternalEntity *internal = entity->asInternalEntity();
  if (external) {
    if (!options_.expExt)
      closeExternalEntity(*entity);
    if (options_.reportIS)
      os() << "<?inputClosed ?>";
  }
  else if (internal) {
    if (!options_.expInt)
      closeInternalEntity(*internal, in);
  }
  else
    fatal(XmlOutputMessages::unexpectedEntityType, entity->name());
}

void XmlOutputEventHandler::openExternalEntity(const ExternalEntity &entity,
                                               Boolean firstSeen)
{
  os() << "&" << entity.name() << ";";
  const StringC *systemId = entity.systemIdPointer();
  if (!systemId)
    fatal(XmlOutputMessages::missingSystemId, entity.name());
  beginSpan(0);
  entityFilesOpen_.push_back(firstSeen);
  if (firstSeen)
    openEntityFile(entity, *systemId);
  else {
    // Met before: its file was written at the first reference.
    OutputByteStream *discard = new NullOutputByteStream;
    outputFileStack_.insert(discard);
    pushOutput(makeStream(discard));
  }
}

void XmlOutputEventHandler::openEntityFile(const ExternalEntity &entity,
                                           const StringC &systemId)
{
  String<char> converted = app_->outputCodingSystem()->convertOut(systemId);
  std::string original(converted.data(), converted.size());
  if (!original.empty() && original[original.size() - 1] == '\0')
    original.resize(original.size() - 1);
  // A scheme or drive prefix is dropped silently, leading slashes with a
  // warning: the file always goes below the output directory.
  size_t start = original.find(':');
  if (start != std::string::npos)
    start++;
  else {
    start = 0;
    if (!original.empty() && original[0] == '/')
      app_->message(XmlOutputMessages::removingLeadingSlashes,
                    StringMessageArg(systemId));
  }
  while (start < original.size() && original[start] == '/')
    start++;
  std::string filePath(outputDir_);
  filePath += '/';
  filePath.append(original, start, std::string::npos);
  std::string dirs = trexl::dirName(filePath);
  if (!placeEntityFile(dirs)) {
    app_->message(XmlOutputMessages::pathOutsideOutputDirectory,
                  StringMessageArg(systemId));
    if (!options_.writeOutsideOutDir)
      trexl::fatalExit();
  }
  maybeCreateDirectories(dirs);
  convertSuffix(filePath);
  // The declaration names the unnumbered path, relative to the side file
  // that holds it (XML resolves it from there); a double quote in it
  // would end the system literal.
  StringC filePathStrC(pathToStringC(filePath));
  StringC declPath(pathToStringC("./" + filePath.substr(strlen(outputDir_) + 1)));
  *extEnts_ << "<!ENTITY " << entity.name() << " SYSTEM \"";
  for (size_t i = 0; i < declPath.size(); i++) {
    if (declPath[i] == '"')
      *extEnts_ << "%22";
    else
      extEnts_->put(declPath[i]);
  }
  *extEnts_ << "\">\n";
  extEnts_->flush();
  if (options_.overwrite) {
    // Two identifiers that lead to one file: the second would destroy the
    // first one's output.
    for (size_t i = 0; i < filesCreated_.size(); i++) {
      if (filesCreated_[i] != filePathStrC)
        continue;
      Boolean sameOriginal = 0;
      for (size_t j = 0; j < originalFilePaths_.size(); j++)
        if (originalFilePaths_[j] == systemId)
          sameOriginal = 1;
      if (!sameOriginal)
        fatal(XmlOutputMessages::alreadyWroteOutputFile, filePathStrC);
    }
  }
  OutputByteStream *file = openOutputFile(filePath);
  filesCreated_.push_back(pathToStringC(filePath));
  originalFilePaths_.push_back(systemId);
  outputFileStack_.insert(file);
  pushOutput(makeStream(file));
  if (encodingName_.size() > 0)
    os() << "<?xml encoding=\"" << encodingName_ << "\"?>";
}

// Whether a file in `dirs` stays inside the output directory, first by
// the text of the paths, then by where the existing directories on the
// way really lead (a planted link must not lead out).
Boolean XmlOutputEventHandler::placeEntityFile(const std::string &dirs)
{
  std::string realDirs = trexl::fullPath(dirs);
  std::string realOutputDir = trexl::fullPath(outputDir_);
  if (realDirs.empty() || realOutputDir.empty()
      || !trexl::pathWithin(realDirs, realOutputDir))
    return 0;
  std::string linkedDirs = trexl::realLocation(realDirs);
  std::string linkedOutputDir = trexl::realLocation(realOutputDir);
  return !linkedDirs.empty() && !linkedOutputDir.empty()
         && trexl::pathWithin(linkedDirs, linkedOutputDir);
}

void XmlOutputEventHandler::closeExternalEntity(const Entity &entity)
{
  // A reference to text that is not whole elements cannot stand in XML;
  // said once, at the entity's own file.
  if (!endSpan() && entityFilesOpen_.back())
    conversionError(XmlOutputMessages::entityNotBalanced, entity.name(),
                    entity.defLocation());
  entityFilesOpen_.pop_back();
  delete popOutput();
  delete outputFileStack_.get();
}

// Reports a fault of the output itself and counts it as an error of the
// run, so that the exit status is not success.
void XmlOutputEventHandler::conversionError(const MessageType1 &type,
                                            const StringC &arg, const Location &loc)
{
  Message msg(1);
  msg.type = &type;
  msg.loc = loc;
  msg.args[0] = StringMessageArg(arg).copy();
  app_->initMessage(msg);
  app_->dispatchMessage(msg);
  noteMessage(msg);
}

// The events of a preserved internal entity are captured, so that what
// its text converts to can be declared as an XML entity.
void XmlOutputEventHandler::openInternalEntity()
{
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  StrOutputCharStream *capture = new StrOutputCharStream;
  beginSpan(capture);
  pushOutput(capture);
}

void XmlOutputEventHandler::closeInternalEntity(const InternalEntity &entity,
                                                InputSource *in)
{
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  StringC text;
  os().flush();
  spans_.back().capture->extractString(text);
  Boolean balanced = endSpan();
  delete popOutput();
  const StringC &name = entity.name();
  if (text.size() == 0) {
    // Nothing was delivered: the entity sits in an attribute value literal
    // (which holds its text expanded) or is empty.
    InternalInputSource *internal = in->asInternalInputSource();
    if (internal && internal->contents())
      declareInternalEntity(name, *internal->contents());
  }
  else if (balanced) {
    os() << "&" << name << ";";
    declareInternalEntity(name, text);
  }
  else
    outputCaptured(text);
}

// Writes captured XML text in place of a reference.
void XmlOutputEventHandler::outputCaptured(const StringC &text)
{
  if (os_ != stdOut_) {
    os() << text;
    return;
  }
  outputEscaped(text.data(), text.size(), escLf);
}

void XmlOutputEventHandler::declareInternalEntity(const StringC &name,
                                                  const StringC &text)
{
  if (!beginSideDeclaration(name))
    return;
  char quote = getQuoteMark(&text);
  os() << "<!ENTITY " << name << " " << quote;
  outputEntityLiteral(text, quote);
  os() << quote << " >\n";
  endSideDeclaration();
}

// An entity value keeps its references; what would end the literal, start
// a parameter entity, or stand as a bare "&" is written as a reference.
void XmlOutputEventHandler::outputEntityLiteral(const StringC &text, char quote)
{
  unsigned mask = escInvalid | escPercent | escBareAmp;
  if (quote == '\'')
    mask |= escAposRef;
  outputEscaped(text.data(), text.size(), mask);
}

char XmlOutputEventHandler::getQuoteMark(const StringC *contents)
{
  for (size_t i = 0; i < contents->size(); i++)
    if ((*contents)[i] == '"')
      return '\'';
  return '"';
}

#ifdef SP_NAMESPACE
}
#endif
