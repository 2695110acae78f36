// Preserved entities: where each one's text goes (its own file, a capture,
// or in place), when its reference is written, and its declaration.

#include "XmlOutputEventHandler.h"

#include "Fatal.h"
#include "OutputFile.h"
#include "Paths.h"
#include "PendingFiles.h"
#include "XmlChars.h"
#include "XmlOutputCommon.h"
#include "XmlOutputMessages.h"

#include "CodingSystem.h"
#include "Entity.h"
#include "InputSource.h"
#include "InternalInputSource.h"
#include "Location.h"
#include "MessageArg.h"
#include "Owner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static const size_t noSpan = size_t(-1);

// How much of a file is read back at a time (kept small: on the stack).
enum { readChunk = 16384 };

// Whether `loc` lies in the text of `entity`, or of an entity referenced
// from there.
static bool locatedIn(const Location &loc, const Entity *entity)
{
  for (const Origin *origin = loc.origin().pointer(); origin;
       origin = origin->parent().origin().pointer())
    if (origin->entity() == entity)
      return true;
  return false;
}

static bool isWhite(const Char *s, size_t n)
{
  for (size_t i = 0; i < n; i++)
    if (s[i] != ' ' && s[i] != '\t' && s[i] != RE && s[i] != LF)
      return false;
  return true;
}

static bool isBareAmp(const StringC &text, size_t i)
{
  return text[i] == '&' && (i + 1 == text.size() || !startsXmlReference(text[i + 1]));
}

// The replacement text that a declaration of `text` holds: an "&" that
// starts no reference is written as "&amp;".
static StringC replacementOf(const StringC &text)
{
  static const Char amp[] = { '&', 'a', 'm', 'p', ';' };
  StringC result;
  for (size_t i = 0; i < text.size(); i++) {
    if (isBareAmp(text, i))
      result.append(amp, 5);
    else
      result += text[i];
  }
  return result;
}

// Whether `replacement` is replacementOf(text), without making it.
static bool isReplacementOf(const StringC &replacement, const StringC &text)
{
  static const Char amp[] = { '&', 'a', 'm', 'p', ';' };
  size_t j = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (isBareAmp(text, i)) {
      if (replacement.size() - j < 5 || memcmp(replacement.data() + j, amp, sizeof(amp)) != 0)
        return false;
      j += 5;
    }
    else if (j >= replacement.size() || replacement[j++] != text[i])
      return false;
  }
  return j == replacement.size();
}

static bool readFully(int fd, off_t offset, char *buf, size_t n, size_t &got)
{
  got = 0;
  while (got < n) {
    ssize_t r = pread(fd, buf + got, n - got, offset + got);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      return false;
    if (r == 0)
      break;
    got += r;
  }
  return true;
}

// Whether the files open at `fd1` and `fd2` hold the same bytes.
static bool sameContents(int fd1, int fd2)
{
  char buf1[readChunk], buf2[readChunk];
  for (off_t offset = 0;; offset += sizeof(buf1)) {
    size_t n1, n2;
    if (!readFully(fd1, offset, buf1, sizeof(buf1), n1)
        || !readFully(fd2, offset, buf2, sizeof(buf2), n2) || n1 != n2
        || memcmp(buf1, buf2, n1) != 0)
      return false;
    if (n1 < sizeof(buf1))
      return true;
  }
}

void XmlOutputEventHandler::placeData(const DataEvent &event)
{
  placeEvent(isWhite(event.data(), event.dataLength()) ? whiteData : otherEvent,
             event.location());
}

// The topmost span that is not opening, or noSpan.
size_t XmlOutputEventHandler::activeSpan() const
{
  size_t i = spans_.size();
  while (i > 0 && spans_[i - 1].state == spanOpening)
    i--;
  return i > 0 ? i - 1 : noSpan;
}

// Before an event that writes (end tags go through settleDepths): an event
// of an opening entity's own text begins it, one from before its
// reference goes before the reference; white space goes into a pending
// entity, anything else means that its elements hold more than its text.
void XmlOutputEventHandler::settleSpans(EventKind kind, const Location &loc)
{
  for (;;) {
    size_t active = activeSpan();
    Boolean pendingBelow = active != noSpan && spans_[active].state == spanPending;
    if (kind == whiteData && pendingBelow)
      return;
    size_t first = active == noSpan ? 0 : active + 1;
    if (first < spans_.size() && locatedIn(loc, spans_[first].entity)) {
      enterOpeningSpans();
      return;
    }
    if (!pendingBelow)
      return;
    writeInPlace(active, XmlOutputMessages::entityHoldsMore);
  }
}

// The opening spans' text has begun: a pending entity below them holds it,
// so it cannot be kept whole.
void XmlOutputEventHandler::enterOpeningSpans()
{
  size_t active;
  while ((active = activeSpan()) != noSpan && spans_[active].state == spanPending)
    writeInPlace(active, XmlOutputMessages::entityHoldsMore);
  for (size_t i = active == noSpan ? 0 : active + 1; i < spans_.size(); i++)
    beginSpan(i);
}

// After an end tag: the elements an opening span stands among can end
// before its reference, and a pending entity whose last element ended is
// complete.
void XmlOutputEventHandler::settleDepths()
{
  size_t active = activeSpan();
  for (size_t i = active == noSpan ? 0 : active + 1; i < spans_.size(); i++) {
    EntitySpan &span = spans_[i];
    if (elementDepth_ < span.baseDepth)
      span.baseDepth = span.minDepth = elementDepth_;
  }
  if (active == noSpan)
    return;
  EntitySpan &span = spans_[active];
  if (elementDepth_ < span.minDepth)
    span.minDepth = elementDepth_;
  if (span.state == spanPending && elementDepth_ == span.baseDepth)
    completeSpan(active);
}

void XmlOutputEventHandler::openPreservedEntity(const Entity &entity, InputSource *in)
{
  const ExternalEntity *external = entity.asExternalEntity();
  if (external && !external->systemIdPointer())
    fatal(XmlOutputMessages::missingSystemId, entity.name());
  EntitySpan span;
  span.entity = &entity;
  span.state = spanOpening;
  span.inputClosed = 0;
  const Origin *origin = in->currentLocation().origin().pointer();
  if (origin)
    span.refLoc = origin->parent();
  span.baseDepth = span.minDepth = elementDepth_;
  span.capture = 0;
  span.file = 0;
  span.memory = 0;
  span.readFd = -1;
  if (external) {
    const KeptEntity *kept = kept_.lookup(entity.name());
    if (!kept || kept->file.empty())
      placeEntity(span, *external->systemIdPointer());
  }
  spans_.push_back(span);
  unsettledSpans_++;
}

void XmlOutputEventHandler::beginSpan(size_t i)
{
  EntitySpan &span = spans_[i];
  span.state = spanOpen;
  unsettledSpans_--;
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  const ExternalEntity *external = span.entity->asExternalEntity();
  if (!external) {
    span.capture = new StrOutputCharStream;
    pushOutput(span.capture);
    return;
  }
  const KeptEntity *kept = span.path.empty() ? kept_.lookup(span.entity->name()) : 0;
  if (kept && kept->cached)
    span.file = span.memory = new MemoryOutputByteStream;
  else if (span.path.empty())
    openRepeatedEntityFile(i);
  else
    openEntityFile(i, *external->systemIdPointer());
  pushOutput(makeStream(span.file));
  if (encodingName_.size() > 0)
    os() << "<?xml encoding=\"" << encodingName_ << "\"?>";
}

// Where the first reference's file goes, checked when the entity opens.
void XmlOutputEventHandler::placeEntity(EntitySpan &span, const StringC &systemId)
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
  span.path = filePath;
}

void XmlOutputEventHandler::openEntityFile(size_t i, const StringC &systemId)
{
  EntitySpan &span = spans_[i];
  StringC filePathStrC(pathToStringC(span.path));
  if (options_.overwrite) {
    // Two identifiers that lead to one file: the second would destroy the
    // first one's output.
    for (size_t f = 0; f < filesCreated_.size(); f++) {
      if (filesCreated_[f] != filePathStrC)
        continue;
      Boolean sameOriginal = 0;
      for (size_t j = 0; j < originalFilePaths_.size(); j++)
        if (originalFilePaths_[j] == systemId)
          sameOriginal = 1;
      if (!sameOriginal)
        fatal(XmlOutputMessages::alreadyWroteOutputFile, filePathStrC);
    }
  }
  std::string finalPath(span.path);
  span.file = openOutputFile(finalPath, span.path);
  // The declaration names the file's final name, numbered or not, relative
  // to the side file that holds it (XML resolves it from there).
  span.declPath = pathToStringC("./" + finalPath.substr(strlen(outputDir_) + 1));
  filesCreated_.push_back(filePathStrC);
  originalFilePaths_.push_back(systemId);
}

// A later reference is converted into an unnamed file in memory (one in
// the output directory where there is none), to be compared with the
// first reference's.
void XmlOutputEventHandler::openRepeatedEntityFile(size_t i)
{
  EntitySpan &span = spans_[i];
  std::string name(outputDir_);
  name += "/.trexl-XXXXXX";
  int fd = memfd_create("trexl-reference", MFD_CLOEXEC);
  if (fd < 0 && (fd = mkstemp(&name[0])) >= 0)
    unlink(name.c_str());
  if (fd < 0)
    fatal(XmlOutputMessages::cannotOpenOutputFile, pathToStringC(name));
  span.readFd = dup(fd);
  span.file = new CheckedOutputByteStream(fd, pathToStringC(name), app_);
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

void XmlOutputEventHandler::closePreservedEntity(const Entity &entity, InputSource *in)
{
  size_t i = spans_.size();
  while (i > 0 && (spans_[i - 1].inputClosed || spans_[i - 1].entity != &entity))
    i--;
  if (i == 0)
    return;
  i--;
  spans_[i].inputClosed = 1;
  if (spans_[i].state == spanOpening) {
    if (!entity.asExternalEntity()) {
      // Nothing of its text was delivered.
      closeInternalEntity(i, in);
      return;
    }
    enterOpeningSpans();
    i = spans_.size() - 1;
  }
  // Below a pending entity, it is settled when that one is.
  if (i == activeSpan())
    reviewClosedSpan(i, in);
}

// A span whose input has closed: complete, pending, or written in place.
void XmlOutputEventHandler::reviewClosedSpan(size_t i, InputSource *in)
{
  EntitySpan &span = spans_[i];
  if (!span.entity->asExternalEntity())
    closeInternalEntity(i, in);
  else if (span.minDepth < span.baseDepth)
    writeInPlace(i, XmlOutputMessages::entityEndsOthers);
  else if (elementDepth_ == span.baseDepth)
    completeSpan(i);
  else if (span.state != spanPending) {
    span.state = spanPending;
    unsettledSpans_++;
  }
}

// Flushes and closes the span's output, which is the current one.
void XmlOutputEventHandler::closeSpanOutput(size_t i)
{
  EntitySpan &span = spans_[i];
  if (span.state == spanPending)
    unsettledSpans_--;
  delete popOutput();
  if (span.memory) {
    span.memory->flush();
    span.bytes.swap(span.memory->bytes());
  }
  delete span.file;
  span.file = 0;
  span.memory = 0;
}

void XmlOutputEventHandler::completeSpan(size_t i)
{
  closeSpanOutput(i);
  EntitySpan &span = spans_[i];
  const StringC &name = span.entity->name();
  KeptEntity *kept = kept_.lookup(name);
  if (!span.path.empty()) {
    *extEnts_ << "<!ENTITY " << name << " SYSTEM \"";
    // A double quote would end the system literal.
    for (size_t c = 0; c < span.declPath.size(); c++) {
      if (span.declPath[c] == '"')
        *extEnts_ << "%22";
      else
        extEnts_->put(span.declPath[c]);
    }
    *extEnts_ << "\">\n";
    extEnts_->flush();
    if (!kept) {
      kept = new KeptEntity(name);
      kept_.insert(kept);
    }
    kept->file = span.path;
    cacheEntityFile(*kept);
    os() << "&" << name << ";";
  }
  else {
    Boolean same;
    if (kept->cached)
      same = span.bytes == kept->bytes;
    else {
      int first = open(kept->file.c_str(), O_RDONLY | O_CLOEXEC);
      same = first >= 0 && sameContents(first, span.readFd);
      if (first >= 0)
        close(first);
    }
    if (same)
      os() << "&" << name << ";";
    else {
      copyInPlace(span.readFd, &span.bytes, name);
      app_->setNextLocation(span.refLoc);
      app_->message(XmlOutputMessages::entityConvertsDifferently, StringMessageArg(name));
    }
    if (span.readFd >= 0)
      close(span.readFd);
  }
  removeSpan(i);
}

// A small file read back once: later references compare with it in memory.
void XmlOutputEventHandler::cacheEntityFile(KeptEntity &kept)
{
  static const off_t cacheLimit = 1 << 20;
  int fd = open(kept.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  off_t size = lseek(fd, 0, SEEK_END);
  size_t got;
  if (size >= 0 && size <= cacheLimit) {
    kept.bytes.resize(size);
    kept.cached = readFully(fd, 0, &kept.bytes[0], size, got) && got == size_t(size);
  }
  close(fd);
}

// The entity's converted text goes into the enclosing output instead of
// its reference; it keeps no file of its own.
void XmlOutputEventHandler::writeInPlace(size_t i, const MessageType1 &why)
{
  closeSpanOutput(i);
  EntitySpan &span = spans_[i];
  int fd = span.readFd;
  if (!span.path.empty()) {
    fd = open(span.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      fatal(XmlOutputMessages::cannotReadBack, pathToStringC(span.path));
    trexl::abandonPendingFile(span.path);
  }
  copyInPlace(fd, &span.bytes, pathToStringC(span.path));
  if (fd >= 0)
    close(fd);
  app_->setNextLocation(span.refLoc);
  app_->message(why, StringMessageArg(span.entity->name()));
  removeSpan(i);
}

// Decodes a converted entity's text, from the file open at `fd` or else
// from `bytes`, into the current output, without its text declaration.
void XmlOutputEventHandler::copyInPlace(int fd, const std::string *bytes,
                                        const StringC &name)
{
  Owner<Decoder> decoder(app_->outputCodingSystem()->makeDecoder());
  StringC textDecl;
  if (encodingName_.size() > 0) {
    textDecl = app_->codingSystem()->convertIn("<?xml encoding=\"");
    textDecl += encodingName_;
    textDecl += app_->codingSystem()->convertIn("\"?>");
  }
  char buf[readChunk];
  Char chars[readChunk];
  size_t kept = 0;
  Boolean atStart = 1;
  for (off_t offset = 0;;) {
    size_t got;
    if (fd < 0) {
      got = std::min(bytes->size() - size_t(offset), sizeof(buf) - kept);
      memcpy(buf + kept, bytes->data() + offset, got);
    }
    else if (!readFully(fd, offset, buf + kept, sizeof(buf) - kept, got))
      fatal(XmlOutputMessages::cannotReadBack, name);
    offset += got;
    size_t n = kept + got;
    if (n == 0)
      break;
    const char *rest;
    size_t count = decoder->decode(chars, buf, n, &rest);
    StringC text(chars, count);
    if (atStart && textDecl.size() > 0 && text.size() >= textDecl.size()
        && StringC(text.data(), textDecl.size()) == textDecl)
      text = StringC(text.data() + textDecl.size(), text.size() - textDecl.size());
    atStart = 0;
    outputCaptured(text);
    kept = n - (rest - buf);
    memmove(buf, rest, kept);
    if (got == 0)
      break;
  }
}

void XmlOutputEventHandler::removeSpan(size_t i)
{
  if (i > 0 && spans_[i].minDepth < spans_[i - 1].minDepth)
    spans_[i - 1].minDepth = spans_[i].minDepth;
  if (spans_[i].state == spanOpening)
    unsettledSpans_--;
  spans_.erase(spans_.begin() + i);
  size_t active = activeSpan();
  if (active != noSpan && spans_[active].inputClosed)
    reviewClosedSpan(active, 0);
}

// The events of a preserved internal entity are captured, so that what
// its text converts to can be declared as an XML entity; a reference
// stands for it only where it converts to what the declaration holds.
void XmlOutputEventHandler::closeInternalEntity(size_t i, InputSource *in)
{
  EntitySpan &span = spans_[i];
  StringC text;
  if (span.capture) {
    if (inCdata_) {
      os() << "]]>";
      inCdata_ = 0;
      nCdataEndMatched_ = 0;
    }
    os().flush();
    span.capture->extractString(text);
    delete popOutput();
    span.capture = 0;
  }
  Boolean balanced = span.minDepth >= span.baseDepth && elementDepth_ == span.baseDepth;
  const StringC &name = span.entity->name();
  KeptEntity *kept = kept_.lookup(name);
  if (text.size() == 0) {
    // Nothing was delivered: the entity sits in an attribute value literal
    // (which holds its text expanded) or is empty.
    InternalInputSource *internal = in ? in->asInternalInputSource() : 0;
    if (!kept && internal && internal->contents()) {
      declareInternalEntity(name, *internal->contents());
      kept = new KeptEntity(name);
      kept->replacement = replacementOf(*internal->contents());
      kept_.insert(kept);
    }
  }
  else if (!balanced)
    outputCaptured(text);
  else if (!kept) {
    os() << "&" << name << ";";
    declareInternalEntity(name, text);
    kept = new KeptEntity(name);
    kept->replacement = replacementOf(text);
    kept_.insert(kept);
  }
  else if (isReplacementOf(kept->replacement, text))
    os() << "&" << name << ";";
  else
    outputCaptured(text);
  removeSpan(i);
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

#ifdef SP_NAMESPACE
}
#endif
