// The event handler that turns the parser's events into XML text.
#ifndef XmlOutputEventHandler_INCLUDED
#define XmlOutputEventHandler_INCLUDED 1

#include "config.h"
#include "ErrorCountEventHandler.h"
#include "Event.h"
#include "CmdLineApp.h"
#include "ExtendEntityManager.h"
#include "CharsetInfo.h"
#include "OutputCharStream.h"
#include "OutputByteStream.h"
#include "IList.h"
#include "Vector.h"
#include "NamedTable.h"
#include "SubstTable.h"
#include "StringC.h"
#include "Boolean.h"

#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Utf8OutputCharStream;
class MemoryOutputByteStream;
class SdataCharTable;
class EncodabilityProbe;

class XmlOutputEventHandler : public ErrorCountEventHandler {
public:
  struct Options {
    Options();
    PackedBoolean nlInTag;
    PackedBoolean id;
    PackedBoolean notation;
    PackedBoolean ndata;
    PackedBoolean comment;
    PackedBoolean cdata;
    PackedBoolean lower;
    PackedBoolean piEscape;
    PackedBoolean empty;
    PackedBoolean attlist;
    PackedBoolean reportEnts;
    PackedBoolean reportIS;
    PackedBoolean expExt;
    PackedBoolean expInt;
    PackedBoolean intDecl;
    PackedBoolean extDecl;
    PackedBoolean sdataAsPi;
    PackedBoolean sdataAsChars;
    PackedBoolean preserveCase;
    PackedBoolean overwrite;
    PackedBoolean writeOutsideOutDir;
  };

  // Where the output goes and what it names, beside the flags.
  struct Setup {
    Setup();
    // Where preserved entities and the side files go (null: ".").
    const char *outputDir;
    // The XML DTD that the DOCTYPE names (either may be null; a public
    // identifier only with a system identifier).
    const char *dtdLoc;
    const char *dtdPubId;
    // The file the document is written to with -o (null: standard output);
    // the DOCTYPE names the side files relative to its directory.
    const char *documentPath;
    // Which SDATA entities stand for characters (not owned; may be null).
    const SdataCharTable *sdataChars;
    // The bound on entity expansion: at most this many characters
    // delivered per byte read from storage, once 8 MiB are (0: none).
    unsigned long expansionFactor;
  };

  // Writes the XML declaration to `os` (owned from here on) and, when
  // expansion is off, creates the side files; ends the process with exit
  // status 1 when a side file cannot be created.
  XmlOutputEventHandler(const Options &options, const Setup &setup,
                        OutputCharStream *os, const StringC &encodingName,
                        const Ptr<ExtendEntityManager> &entityManager,
                        const CharsetInfo &systemCharset, CmdLineApp *app);
  // Ends the output with a line break and closes every stream.
  ~XmlOutputEventHandler();

  void message(MessageEvent *);
  void data(DataEvent *);
  void startElement(StartElementEvent *);
  void endElement(EndElementEvent *);
  void pi(PiEvent *);
  void sdataEntity(SdataEntityEvent *);
  void externalDataEntity(ExternalDataEntityEvent *);
  void subdocEntity(SubdocEntityEvent *);
  void startDtd(StartDtdEvent *);
  void endDtd(EndDtdEvent *);
  void endProlog(EndPrologEvent *);
  void sgmlDecl(SgmlDeclEvent *);
  void commentDecl(CommentDeclEvent *);
  void markedSectionStart(MarkedSectionStartEvent *);
  void markedSectionEnd(MarkedSectionEndEvent *);
  void entityDefaulted(EntityDefaultedEvent *);
  void inputClosed(InputSource *in);
  void inputOpened(InputSource *in);

  // The current output stream, with the character data that is still
  // pending written to it.
  OutputCharStream &os()
  {
    if (pendingText_.size() > 0)
      flushPendingText();
    return *os_;
  }

  // Gives `name` the suffix ".xml": ".sgm" and ".sgml" after the last '.'
  // are replaced, ".xml" is kept, anything else gets ".xml" appended.
  void convertSuffix(std::string &name);
  // Creates the directory `path` and every missing directory above it
  // (never the root). Returns 0 when `path` exists afterwards, -1 when
  // creating `path` itself failed; each level that fails is reported.
  int maybeCreateDirectories(const std::string &path);
  // Replaces `filePath` by the first name among itself and its variants
  // ".1" to ".99" of which nothing exists (a link counts, dangling or not)
  // and that no other run has claimed. Reports and ends the process with
  // exit status 1 when all are taken.
  void uniqueFilename(std::string &filePath);
  // Converts a formal system identifier to a URL in `url`. Returns 1 when
  // `url` holds one, 0 when the storage object could not be found or read,
  // -1 when the identifier cannot be expressed as a URL.
  int fsiToUrl(const StringC &fsi, StringC &url);
  // Appends `filename` to `url` with the characters that are not safe in a
  // URL escaped as %XX. Always returns 1.
  static int filenameToUrl(const StringC &filename, StringC &url);
  // True exactly once per entity name for the whole run.
  Boolean checkFirstSeen(const StringC &name);
  // The quote mark for a literal holding `contents`: an apostrophe when it
  // holds a double quote, else a double quote.
  static char getQuoteMark(const StringC *contents);

private:
  XmlOutputEventHandler(const XmlOutputEventHandler &); // undefined
  void operator=(const XmlOutputEventHandler &);        // undefined

  void outputData(const Char *s, size_t n, Boolean inLit, Boolean inSuperLit);
  void flushPendingText();
  [[gnu::noinline]] void outputCdataEntityReference(const DataEvent &event,
                                                    const Entity &entity);
  void outputCdata(const Char *s, size_t n);
  void closeCdataSection();
  void outputRaw(const Char *s, size_t n);
  void outputEscaped(const Char *s, size_t n, unsigned mask);
  size_t writeOrdinary(const Char *s, size_t n, unsigned mask);
  void outputSpecial(const Char *p, const Char *end, unsigned mask);
  void outputCharRef(Char c);
  void writeRun(const Char *s, size_t n);
  void setOutput(OutputCharStream *target);
  void noteOmittedChar(Char c);
  void outputAttribute(const AttributeList &attributes, size_t i);
  void outputSdataInAttribute(const Char *p, size_t length, const Location &loc);
  void outputSdata(const StringC &name, const Char *text, size_t length, Boolean inLit);
  const StringC *sdataCharacters(const Char *text, size_t length);
  void declareSdataChars(const StringC &name, const StringC &chars);
  const StringC &generalName(const StringC &name, StringC &buf);
  const StringC &elementName(const ElementType *type, const StringC &name);
  Boolean equalsIgnoreCase(const StringC &str1, const StringC &str2);
  void noteElementEnd()
  {
    if (elementDepth_ > 0)
      elementDepth_--;
    if (unsettledSpans_ > 0)
      settleDepths();
    else if (!spans_.empty() && elementDepth_ < spans_.back().minDepth)
      spans_.back().minDepth = elementDepth_;
  }
  void maybeStartDoctype(Boolean &doctypeStarted, const Dtd &dtd);
  void outputDoctypeStart(const Dtd &dtd);
  void outputExternalId(const EntityDecl &decl);
  void outputAttlist(const ElementType &type, const AttributeDefinitionList &defs);

  // Redirections through the output stack.
  void pushOutput(OutputCharStream *target);
  OutputCharStream *popOutput();
  Boolean beginSideDeclaration(const StringC &name);
  void endSideDeclaration();
  OutputCharStream *makeStream(OutputByteStream *bytes);

  // Preserved entities (see the span states below). Each event that writes
  // first has its place settled while a span is opening or pending.
  enum EventKind { whiteData, otherEvent };
  void placeEvent(EventKind kind, const Location &loc)
  {
    if (unsettledSpans_ > 0)
      settleSpans(kind, loc);
  }
  void placeData(const DataEvent &event);
  void settleSpans(EventKind kind, const Location &loc);
  void settleDepths();
  void openPreservedEntity(const Entity &entity, InputSource *in);
  void closePreservedEntity(const Entity &entity, InputSource *in);
  size_t activeSpan() const;
  void enterOpeningSpans();
  void beginSpan(size_t i);
  void openEntityFile(size_t i, const StringC &systemId);
  void openRepeatedEntityFile(size_t i);
  void reviewClosedSpan(size_t i, InputSource *in);
  void completeSpan(size_t i);
  void writeInPlace(size_t i, const MessageType1 &why);
  void removeSpan(size_t i);
  void closeSpanOutput(size_t i);
  void copyInPlace(int fd, const std::string *bytes, const StringC &name);
  void closeInternalEntity(size_t i, InputSource *in);
  void declareInternalEntity(const StringC &name, const StringC &text);
  void outputEntityLiteral(const StringC &text, char quote);
  void outputCaptured(const StringC &text);
  Boolean placeEntityFile(const std::string &dirs);

  // The bound on entity expansion, counted as the inputs open and close.
  void noteInputOpened(InputSource *in, const Entity *entity);
  void noteInputClosed(InputSource *in, const Entity *entity);
  unsigned long long inputRead(const Location &loc);
  void checkExpansion(const Entity &entity, const Location &loc);

  // Output files.
  OutputCharStream *createSideFile(const char *name, OutputByteStream *&file,
                                   std::string &path);
  OutputByteStream *openOutputFile(std::string &path, std::string &temp);
  StringC documentName();
  StringC sideFileReference(const std::string &path);
  StringC pathToStringC(const std::string &path);
  void fatal(const MessageType1 &msg, const StringC &arg);
  void fatal(const MessageType1 &msg, const StringC &arg, const Location &loc);
  Boolean encodable(Char c);
  static Boolean isPredefinedName(const StringC &name);

  CmdLineApp *app_;
  Ptr<ExtendEntityManager> entityManager_;
  IList<OutputCharStream> outputStack_;
  Vector<StringC> filesCreated_;
  Vector<StringC> originalFilePaths_;
  const CharsetInfo *systemCharset_;
  OutputCharStream *os_;
  OutputCharStream *extEnts_;
  OutputCharStream *intEnts_;
  OutputByteStream *extEntFile_;
  OutputByteStream *intEntFile_;
  std::string extEntsPath_;
  std::string intEntsPath_;
  const char *outputDir_;
  const char *dtdLoc_;
  const char *dtdPubId_;
  const char *documentPath_;
  const SdataCharTable *sdataChars_;
  Boolean inDtd_;
  Boolean useCdata_;
  Boolean inCdata_;
  int nCdataEndMatched_;
  Options options_;
  Boolean namecaseGeneral_;
  SubstTable lowerSubst_;
  StringC nameBuf_;
  NamedTable<Named> entTable_;

  // Beyond the classic state: the standard-output stream (line feeds and
  // the end of output are handled there), os_ when it is a UTF-8 stream
  // that takes runs of text directly, the output encoding, the element
  // depth that preserved entities are balanced against, the nesting of
  // subdocuments, and
  // the location of the event being written (for the omitted-character
  // warning, given once per run).
  OutputCharStream *stdOut_;
  Utf8OutputCharStream *fastOs_;
  StringC encodingName_;
  EncodabilityProbe *probe_;
  // One span for each preserved entity whose input is open, or whose
  // elements are, innermost last. A span is `opening` from its input's
  // opening until the first event of its own text (an event from before the
  // reference, or an end tag of an element opened before it, still goes to
  // the enclosing output); `open` while its text is written to its output,
  // and `pending` when its input closed with elements it opened still open:
  // white space and their end tags still go into it, and when the last one
  // closes it is complete. Its reference is written when it completes; an
  // entity whose text is not whole elements is written in place instead.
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
    MemoryOutputByteStream *memory;
    std::string bytes;
    int readFd;
    std::string path;
    StringC declPath;
  };
  std::vector<EntitySpan> spans_;
  void placeEntity(EntitySpan &span, const StringC &systemId);
  unsigned unsettledSpans_;
  // What each preserved entity's reference stands for once declared: the
  // file of an external entity, the replacement text of an internal one.
  // A small external entity's file is kept in memory too (`cached`), so
  // that its later references are compared without reading it again.
  struct KeptEntity : public Named {
    explicit KeptEntity(const StringC &name) : Named(name), cached(0) { }
    std::string file;
    std::string bytes;
    Boolean cached;
    StringC replacement;
  };
  NamedTable<KeptEntity> kept_;
  void cacheEntityFile(KeptEntity &kept);
  unsigned long elementDepth_;
  unsigned subdocDepth_;
  const Location *eventLoc_;
  Boolean omittedCharReported_;
  // Character data comes in many small events (a word each); content text
  // is gathered here and escaped and written in one pass before anything
  // else is written or the output changes. The location is that of the
  // first event gathered.
  StringC pendingText_;
  StringC flushingText_;
  Location pendingLoc_;
  Boolean dtdHintGiven_;
  // The characters of entity text expanded, and of storage objects read
  // whole (each once); the external entities being read for the first
  // time, and the size of those read.
  unsigned long long expanded_;
  unsigned long long input_;
  unsigned long expansionFactor_;
  struct StorageRead : public Named {
    explicit StorageRead(const StringC &name) : Named(name), size(0) { }
    unsigned long long size;
  };
  NamedTable<Named> storageReading_;
  NamedTable<StorageRead> storageRead_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlOutputEventHandler_INCLUDED */
