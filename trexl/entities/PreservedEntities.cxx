#include "entities/PreservedEntities.h"
#include "entities/EntityMessages.h"

#include "text/ContentWriter.h"
#include "text/NameSpeller.h"
#include "core/FatalMessage.h"
#include "entities/IncludeRebase.h"
#include "entities/InternalEntities.h"
#include "entities/KeptEntities.h"
#include "entities/XIncludeDocuments.h"
#include "text/OutputStreams.h"
#include "files/OutputFiles.h"
#include "files/Paths.h"
#include "text/XmlOutputCommon.h"

#include "CodingSystem.h"
#include "ExtendEntityManager.h"
#include "StorageManager.h"
#include "Entity.h"
#include "InternalInputSource.h"
#include "Owner.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static const size_t noSpan = size_t(-1);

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

// The file that the text of `entity` at `loc` is read from, as it was
// found (empty where it reads none). Known once its input has been read.
std::string PreservedEntities::foundStorage(const Location &loc, const Entity *entity)
{
  for (const Location *l = &loc; !l->origin().isNull(); l = &l->origin()->parent()) {
    if (l->origin()->entity() != entity)
      continue;
    StorageObjectLocation found;
    if (!ExtendEntityManager::externalize(l->origin()->externalInfo(), l->index(), found)
        || !found.storageObjectSpec || !found.storageObjectSpec->storageManager
        || strcmp(found.storageObjectSpec->storageManager->type(), "OSFILE") != 0)
      break;
    return files_.stringCToPath(found.actualStorageId);
  }
  return std::string();
}

PreservedEntities::PreservedEntities(ContentWriter &content, OutputFiles &files,
                                     KeptEntities &kept, InternalEntities &internal,
                                     NameSpeller &names, XIncludeDocuments *documents,
                                     CmdLineApp &app)
: content_(content), files_(files), kept_(kept), internal_(internal), names_(names),
  documents_(documents), app_(app), unsettledSpans_(0), elementDepth_(0)
{
}

PreservedEntities::~PreservedEntities()
{
  for (size_t i = 0; i < spans_.size(); i++) {
    delete spans_[i].file;
    if (spans_[i].readFd >= 0)
      close(spans_[i].readFd);
  }
}

void PreservedEntities::settleData(const DataEvent &event)
{
  settleSpans(isWhite(event.data(), event.dataLength()) ? whiteData : otherEvent,
              event.location());
}

// The topmost span that is not opening, or noSpan.
size_t PreservedEntities::activeSpan() const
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
void PreservedEntities::settleSpans(EventKind kind, const Location &loc)
{
  for (;;) {
    size_t active = activeSpan();
    Boolean pendingBelow = active != noSpan && spans_[active].state == spanPending;
    if (kind == whiteData && pendingBelow)
      return;
    size_t first = active == noSpan ? 0 : active + 1;
    if (first < spans_.size() && locatedIn(loc, spans_[first].entity)) {
      enterOpeningSpans(loc);
      return;
    }
    if (!pendingBelow)
      return;
    writeInPlace(active, EntityMessages::entityHoldsMore);
  }
}

// The opening spans' text has begun: a pending entity below them holds it,
// so it cannot be kept whole.
void PreservedEntities::enterOpeningSpans(const Location &loc)
{
  size_t active;
  while ((active = activeSpan()) != noSpan && spans_[active].state == spanPending)
    writeInPlace(active, EntityMessages::entityHoldsMore);
  for (size_t i = active == noSpan ? 0 : active + 1; i < spans_.size(); i++)
    beginSpan(i, loc);
}

// After an end tag: the elements an opening span stands among can end
// before its reference, and a pending entity whose last element ended is
// complete.
void PreservedEntities::settleDepths()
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

void PreservedEntities::openPreservedEntity(const Entity &entity, InputSource *in)
{
  const ExternalEntity *external = entity.asExternalEntity();
  if (external && !external->systemIdPointer())
    fatal(app_, EntityMessages::missingSystemId, entity.name());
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
  span.disk = 0;
  span.memory = 0;
  span.readFd = -1;
  // Where the first reference's file goes, checked when the entity opens.
  if (external && !kept_.hasFile(entity.name()))
    span.path = files_.entityFilePath(*external->systemIdPointer(), entity.name());
  spans_.push_back(span);
  unsettle();
}

void PreservedEntities::unsettle()
{
  unsettledSpans_++;
  content_.stopQuickGather();
}

void PreservedEntities::beginSpan(size_t i, const Location &loc)
{
  EntitySpan &span = spans_[i];
  span.state = spanOpen;
  unsettledSpans_--;
  content_.endCdataSection();
  const ExternalEntity *external = span.entity->asExternalEntity();
  if (!external) {
    span.capture = new StrOutputCharStream;
    content_.pushOutput(span.capture);
    return;
  }
  // One file under two names: the second is compared with the first's.
  if (!span.path.empty()) {
    span.source = foundStorage(loc, span.entity);
    const StringC *owner = files_.fileOwner(span.path, span.entity->name(),
                                            *external->systemIdPointer(), span.source);
    if (owner) {
      span.sharedWith = *owner;
      span.path.clear();
    }
  }
  // A later reference is converted in memory, or into an unnamed file, to
  // be compared with the first reference's file: as if written there.
  if (span.path.empty() && kept_.hasFile(comparedWith(span)))
    span.finalPath = kept_.finalPathOf(comparedWith(span));
  if (!span.path.empty())
    span.file = span.disk = files_.openEntityFile(span.path, span.entity->name(),
                                                  *external->systemIdPointer(), span.source,
                                                  span.declPath, span.finalPath);
  else if (kept_.fileCached(comparedWith(span)))
    span.file = span.memory = new MemoryOutputByteStream;
  else
    span.file = span.disk = files_.openScratchFile(span.readFd);
  content_.pushOutput(files_.makeStream(span.file));
  StringC start(fileStart());
  if (start.size() > 0)
    content_.os() << start;
}

void PreservedEntities::closePreservedEntity(const Entity &entity, InputSource *in)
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
    enterOpeningSpans(in->currentLocation());
    i = spans_.size() - 1;
  }
  // Below a pending entity, it is settled when that one is.
  if (i == activeSpan())
    reviewClosedSpan(i, in);
}

// A span whose input has closed: complete, pending, or written in place.
void PreservedEntities::reviewClosedSpan(size_t i, InputSource *in)
{
  EntitySpan &span = spans_[i];
  if (!span.entity->asExternalEntity())
    closeInternalEntity(i, in);
  else if (span.minDepth < span.baseDepth)
    writeInPlace(i, EntityMessages::entityEndsOthers);
  else if (elementDepth_ == span.baseDepth)
    completeSpan(i);
  else if (span.state != spanPending) {
    span.state = spanPending;
    unsettle();
  }
}

// Flushes and closes the span's output, which is the current one.
void PreservedEntities::closeSpanOutput(size_t i)
{
  EntitySpan &span = spans_[i];
  if (span.state == spanPending)
    unsettledSpans_--;
  delete content_.popOutput();
  if (span.memory) {
    span.memory->flush();
    span.bytes.swap(span.memory->bytes());
  }
  if (span.disk)
    span.disk->close();
  delete span.file;
  span.file = 0;
  span.disk = 0;
  span.memory = 0;
}

// The reference to `name`, which the span `i` stood for: an entity
// reference, or the include of the document it was made.
void PreservedEntities::writeReference(const StringC &name, size_t i)
{
  if (documents_ && documents_->isDocument(name))
    documents_->writeInclude(name, includingFile(i));
  else
    content_.os() << "&" << names_.entityName(name) << ";";
}

// The final name of the file that the span `i` is written into: the
// nearest enclosing entity's file, or the document's.
std::string PreservedEntities::includingFile(size_t i) const
{
  while (i-- > 0)
    if (!spans_[i].finalPath.empty())
      return spans_[i].finalPath;
  return files_.documentFile();
}

void PreservedEntities::completeSpan(size_t i)
{
  closeSpanOutput(i);
  EntitySpan &span = spans_[i];
  const StringC &name = span.entity->name();
  if (!span.path.empty()) {
    if (!documents_ || !documents_->makeDocument(name, span.path, span.finalPath))
      files_.declareExternalEntity(names_.entityName(name), span.declPath);
    kept_.keepFile(name, span.path, span.finalPath, span.declPath);
    writeReference(name, i);
  }
  else
    compareLaterReference(span, i);
  removeSpan(i);
}

// The entity whose file a later reference is compared with.
const StringC &PreservedEntities::comparedWith(const EntitySpan &span)
{
  return span.sharedWith.size() > 0 ? span.sharedWith : span.entity->name();
}

void PreservedEntities::compareLaterReference(EntitySpan &span, size_t i)
{
  const StringC &name = span.entity->name();
  const StringC &first = comparedWith(span);
  // The first one's file may still be open (one file under two names).
  if (kept_.hasFile(first) && kept_.sameAsFile(first, span.bytes, span.readFd)) {
    if (span.sharedWith.size() > 0) {
      if (documents_ && documents_->isDocument(first))
        documents_->shareDocument(name, first);
      else
        files_.declareExternalEntity(names_.entityName(name), kept_.declPathOf(first));
      kept_.keepSharedFile(name, first);
    }
    writeReference(name, i);
  }
  else {
    copyInPlace(i, span.readFd, &span.bytes, name);
    app_.setNextLocation(span.refLoc);
    app_.message(EntityMessages::entityConvertsDifferently, StringMessageArg(name));
  }
  if (span.readFd >= 0)
    close(span.readFd);
}

// The entity's converted text goes into the enclosing output instead of
// its reference; it keeps no file of its own.
void PreservedEntities::writeInPlace(size_t i, const MessageType1 &why)
{
  closeSpanOutput(i);
  EntitySpan &span = spans_[i];
  int fd = span.readFd;
  if (!span.path.empty()) {
    fd = open(span.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      fatal(app_, EntityMessages::cannotReadBack, files_.pathToStringC(span.path));
    files_.abandon(span.path);
  }
  copyInPlace(i, fd, &span.bytes, files_.pathToStringC(span.path));
  if (fd >= 0)
    close(fd);
  app_.setNextLocation(span.refLoc);
  app_.message(why, StringMessageArg(span.entity->name()));
  removeSpan(i);
}

// Decodes a converted entity's text, from the file open at `fd` or else
// from `bytes`, into the current output, without what the file begins with.
void PreservedEntities::copyInPlace(size_t i, int fd, const std::string *bytes,
                                    const StringC &name)
{
  auto out = [this](const StringC &chars) { content_.outputCaptured(chars); };
  // Its includes were written relative to its own file.
  std::string from = trexl::fullPath(trexl::dirName(spans_[i].finalPath));
  std::string into = includingFile(i);
  into = trexl::fullPath(into.empty() ? std::string(".") : trexl::dirName(into));
  bool ok;
  if (!documents_ || spans_[i].finalPath.empty() || from == into)
    ok = files_.readBack(fd, bytes, fileStart(), out);
  else {
    IncludeRebase rebase(from, into, out);
    ok = files_.readBack(fd, bytes, fileStart(),
                         [&rebase](const StringC &chars) { rebase.feed(chars); });
    rebase.finish();
  }
  if (!ok)
    fatal(app_, EntityMessages::cannotReadBack, name);
}

// What an external entity's file begins with: its text declaration, or
// under -x xinclude an XML declaration, so that it can be a document.
StringC PreservedEntities::fileStart()
{
  return documents_ ? documents_->fileStart() : files_.textDeclaration();
}

void PreservedEntities::removeSpan(size_t i)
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
void PreservedEntities::closeInternalEntity(size_t i, InputSource *in)
{
  EntitySpan &span = spans_[i];
  StringC text;
  if (span.capture) {
    content_.endCdataSection();
    content_.os().flush();
    span.capture->extractString(text);
    delete content_.popOutput();
    span.capture = 0;
  }
  Boolean balanced = span.minDepth >= span.baseDepth && elementDepth_ == span.baseDepth;
  const StringC &name = span.entity->name();
  if (text.size() == 0) {
    // Nothing was delivered: the entity sits in an attribute value literal
    // (which holds its text expanded) or is empty.
    InternalInputSource *internal = in ? in->asInternalInputSource() : 0;
    if (!kept_.isKept(name) && internal && internal->contents()) {
      StringC text = InternalEntities::withXmlReferences(*internal->contents());
      internal_.declareInternalEntity(name, text);
      kept_.keepText(name, text);
    }
  }
  // XML gives these names their own meaning, whatever a declaration says.
  else if (!balanced || InternalEntities::isPredefinedName(name))
    content_.outputCaptured(text);
  else if (!kept_.isKept(name)) {
    writeReference(name, i);
    internal_.declareInternalEntity(name, text);
    kept_.keepText(name, text);
  }
  else if (kept_.sameText(name, text))
    writeReference(name, i);
  else
    content_.outputCaptured(text);
  removeSpan(i);
}

#ifdef SP_NAMESPACE
}
#endif
