// Preserved entities (an expansion flag off): where each one's text goes
// (its own file, a capture, or in place), when its reference is written,
// and what it is compared with at a later reference.
//
// Owns the spans of the preserved entities being converted and the element
// depth they are balanced against. Redirects the content writer's output
// into an entity's file or capture and back; names and opens files through
// the output files; declares through the internal entities and the output
// files; asks the kept entities what a later reference must match. Called
// by the handler: before each event that writes (placeEvent, placeData),
// at every element's start and end, and as inputs open and close.
//
// A span is `opening` from its input's opening until the first event of
// its own text (an event from before the reference, or an end tag of an
// element opened before it, still goes to the enclosing output); `open`
// while its text is written to its output; `pending` when its input closed
// with elements it opened still open: white space and their end tags
// still go into it, and when the last one closes it is complete. Its
// reference is written when it completes; an entity whose text is not
// whole elements is written in place instead.
#ifndef PreservedEntities_INCLUDED
#define PreservedEntities_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "CmdLineApp.h"
#include "Event.h"
#include "InputSource.h"
#include "Location.h"
#include "OutputByteStream.h"
#include "OutputCharStream.h"
#include "StringC.h"

#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class CheckedOutputByteStream;
class ContentWriter;
class Entity;
class InternalEntities;
class KeptEntities;
class MemoryOutputByteStream;
class MessageType1;
class NameSpeller;
class OutputFiles;
class XIncludeDocuments;

class PreservedEntities {
public:
  // `documents`: under -x xinclude, what makes an entity of one element a
  // document of its own (not owned; null otherwise).
  PreservedEntities(ContentWriter &content, OutputFiles &files, KeptEntities &kept,
                    InternalEntities &internal, NameSpeller &names,
                    XIncludeDocuments *documents, CmdLineApp &app);
  // Closes what a parse cut short left open (after the content writer has
  // unwound its redirections).
  ~PreservedEntities();

  enum EventKind { whiteData, otherEvent };
  // Settles where an event goes before it writes, while a span is opening
  // or pending.
  void placeEvent(EventKind kind, const Location &loc)
  {
    if (unsettledSpans_ > 0)
      settleSpans(kind, loc);
  }
  void placeData(const DataEvent &event)
  {
    if (unsettledSpans_ > 0)
      settleData(event);
  }
  // Whether every span is settled, so that data need not be placed.
  bool settled() const { return unsettledSpans_ == 0; }
  void noteElementStart() { elementDepth_++; }
  // After an end tag: the end of a pending entity's last element completes it.
  void noteElementEnd()
  {
    if (elementDepth_ > 0)
      elementDepth_--;
    if (unsettledSpans_ > 0)
      settleDepths();
    else if (!spans_.empty() && elementDepth_ < spans_.back().minDepth)
      spans_.back().minDepth = elementDepth_;
  }
  // A preserved entity's input opens or closes.
  void openPreservedEntity(const Entity &entity, InputSource *in);
  void closePreservedEntity(const Entity &entity, InputSource *in);

private:
  // A span is to be placed: data events must come here first.
  void unsettle();
  PreservedEntities(const PreservedEntities &);  // undefined
  void operator=(const PreservedEntities &);     // undefined

  enum SpanState { spanOpening, spanOpen, spanPending };
  struct EntitySpan {
    const Entity *entity;
    SpanState state;
    Boolean inputClosed;
    Location refLoc;
    unsigned long baseDepth;
    unsigned long minDepth;
    // An internal entity's capture; an external entity's file (`path`:
    // its final name until it is opened, then its temporary name) or, for
    // a later reference, its text in memory (`memory`, then `bytes`) or in
    // an unnamed temporary file (`readFd`), compared with the first
    // reference's file when it completes.
    StrOutputCharStream *capture;
    OutputByteStream *file;
    // `file` where it is on disk, to be closed when complete.
    CheckedOutputByteStream *disk;
    MemoryOutputByteStream *memory;
    std::string bytes;
    int readFd;
    std::string path;
    // The file's final name, once it is opened.
    std::string finalPath;
    StringC declPath;
    // Another entity with a file of the same name, whose file this one's
    // text is compared with.
    StringC sharedWith;
    // The file its text is read from, as it was found.
    std::string source;
  };

  std::string foundStorage(const Location &loc, const Entity *entity);
  void settleData(const DataEvent &event);
  void settleSpans(EventKind kind, const Location &loc);
  void settleDepths();
  size_t activeSpan() const;
  void enterOpeningSpans(const Location &loc);
  void beginSpan(size_t i, const Location &loc);
  void reviewClosedSpan(size_t i, InputSource *in);
  void completeSpan(size_t i);
  void compareLaterReference(EntitySpan &span, size_t i);
  static const StringC &comparedWith(const EntitySpan &span);
  void writeInPlace(size_t i, const MessageType1 &why);
  void removeSpan(size_t i);
  void closeSpanOutput(size_t i);
  void copyInPlace(size_t i, int fd, const std::string *bytes, const StringC &name);
  void closeInternalEntity(size_t i, InputSource *in);
  void writeReference(const StringC &name, size_t i);
  std::string includingFile(size_t i) const;
  StringC fileStart();

  ContentWriter &content_;
  OutputFiles &files_;
  KeptEntities &kept_;
  InternalEntities &internal_;
  NameSpeller &names_;
  XIncludeDocuments *documents_;
  CmdLineApp &app_;
  // Innermost last: one for each preserved entity whose input is open, or
  // whose elements are.
  std::vector<EntitySpan> spans_;
  // How many spans are opening or pending.
  unsigned unsettledSpans_;
  unsigned long elementDepth_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not PreservedEntities_INCLUDED */
