// The document's text as XML, and the stream it goes to.
//
// Owns the output stack (the current sink and the streams suspended under
// redirections), the character data gathered from the parser's small data
// events, the CDATA-section state, which characters the output encoding
// can carry, and the warning about characters XML cannot hold. Every writer
// of the document's text writes through os() or out(), which first write
// the gathered text, so that text and markup never change order; the text
// goes to an entity's file while a preserved entity redirects it
// (pushOutput()/popOutput()). Declarations written elsewhere (side files,
// the DTD) go to sinks of their own. It knows nothing of entities or
// files: a stream pushed is owned by whoever pushed it (popOutput hands it
// back), but the document's own.
#ifndef ContentWriter_INCLUDED
#define ContentWriter_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "CodingSystem.h"
#include "Event.h"
#include "IList.h"
#include "Location.h"
#include "OutputCharStream.h"
#include "text/OutputStreams.h"
#include "text/TextSink.h"
#include "text/XmlChars.h"
#include "StringC.h"

#include <cstring>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class EncodabilityProbe;
class Messenger;

class ContentWriter : public OmittedChars {
public:
  // `document`: the document's stream, owned from here on. `encoding`: the
  // coding system of -b (null: UTF-8, which carries every character).
  // `mgr` receives the warning about characters XML cannot hold.
  ContentWriter(OutputCharStream *document, const OutputCodingSystem *encoding,
                Messenger &mgr);
  // Deletes the document's stream; finish() must have been called.
  ~ContentWriter();

  // The current sink, with the gathered text written to it.
  TextSink &out()
  {
    if (gatherEnd_ != gatherBuf_)
      flushPendingText();
    return out_;
  }
  // Its stream.
  OutputCharStream &os() { return out().stream(); }

  // The current output stream when it is UTF-8, to be written bytes
  // (with the gathered text written to it first), else null.
  Utf8OutputCharStream *utf8Output() { return out().utf8(); }
  // ASCII markup, characters as they stand, a record end: as TextSink.
  template <size_t N> void writeAscii(const char (&s)[N]) { out().writeAscii(s); }
  void writeText(const StringC &s) { out().writeText(s); }
  void writeRecordEnd() { out().writeRecordEnd(); }

  // Character data of the document, gathered until the next write. With
  // `quickNext`, the data events that follow may take gatherQuick().
  void gather(const DataEvent &event, bool quickNext);
  // The hot path of the program, one call per word: appends a data event
  // of 1 to 16 characters to the text being gathered, or returns false
  // and does nothing. It does no more than that, so it is open only while
  // nothing else would be done for such an event: a run of text has
  // begun (gather() opens it), and until the text is written (os()), the
  // output changes, CDATA mode starts, or another class calls
  // stopQuickGather(). Every new condition under which a data event needs
  // more than appending must close it.
  bool gatherQuick(const DataEvent &event)
  {
    Char *end = gatherEnd_;
    size_t n = event.dataLength();
    if (end >= quickLimit_ || n - 1 >= quickMax)
      return false;
    copyShort(end, event.data(), n);
    gatherEnd_ = end + n;
    return true;
  }
  // Characters that stand in content as data would (an SDATA entity's),
  // gathered with the text around them, at the place setEventLocation()
  // gave.
  void gatherChars(const StringC &chars);
  // Makes the data events that follow take gather(): something must see
  // them first.
  void stopQuickGather() { quickLimit_ = gatherBuf_; }

  // Writes `n` characters with XML's escaping: `inLit` for a literal
  // delimited by double quotes, `inSuperLit` for one also inside an
  // apostrophe-delimited literal.
  void outputData(const Char *s, size_t n, Boolean inLit, Boolean inSuperLit);
  // Writes an attribute value's characters between the quotes `quote`
  // ('"' or '\''), escaped as outputData() escapes them in a literal.
  void outputValue(const Char *s, size_t n, Char quote)
  {
    // Each mask a constant, as the escaping's fast path wants.
    if (quote == '"')
      outputEscaped(s, n, escMarkup | escInvalid | escWhite | escQuot);
    else
      outputEscaped(s, n, escMarkup | escInvalid | escWhite | escApos);
  }
  // Writes text as it stands but for the characters XML cannot hold and
  // record starts.
  void outputRaw(const Char *s, size_t n);
  // Writes text escaped as `mask` says (see XmlChars.h).
  void outputEscaped(const Char *s, size_t n, unsigned mask)
  {
    out().writeEscaped(s, n, mask, this);
  }
  // Writes text that is XML already (a converted entity) in place.
  void outputCaptured(const StringC &text);
  // "&#N;" for `c`.
  void outputCharRef(Char c) { out().writeCharRef(c); }
  // A character XML cannot hold was left out: warned of once per run, at
  // the place setEventLocation() gave.
  void omitted(Char c) override;

  // CDATA mode (an element with CDATA content or a CDATA marked section
  // under -x cdata): data is written into sections, opened lazily.
  void startCdataMode()
  {
    useCdata_ = 1;
    stopQuickGather();
  }
  Boolean cdataMode() const { return useCdata_; }
  // Writes data into CDATA sections, splitting them around "]]>".
  void outputCdata(const Char *s, size_t n);
  // Closes an open section; the mode stays (a start tag, an entity).
  void endCdataSection()
  {
    if (inCdata_)
      writeCdataEnd();
  }
  // Ends the mode and closes an open section.
  void closeCdataSection()
  {
    useCdata_ = 0;
    endCdataSection();
  }

  // Where the event being written is, for the warning about a character
  // XML cannot hold (given once per run). Must outlive the event's writing.
  void setEventLocation(const Location &loc) { eventLoc_ = &loc; }

  // Makes `target` current; popOutput() flushes it, makes the previous one
  // current again and returns it.
  void pushOutput(OutputCharStream *target);
  OutputCharStream *popOutput();
  // Writes out and deletes the redirections that a parse cut short left
  // open.
  void unwind();
  // Deletes them without writing (a run that ends with a fatal condition).
  void discard();
  // Ends the document, with a line break unless `lineBreak` is false (the
  // source's own ends it), and writes it out.
  void finish(bool lineBreak = true);

private:
  ContentWriter(const ContentWriter &);   // undefined
  void operator=(const ContentWriter &);  // undefined

  // How much character data is gathered before it is written; the
  // longest event that gatherQuick() takes.
  enum { pendingTextLimit = 8192, quickMax = 16 };

  // Copies 1 to quickMax characters with overlapping fixed-size moves; a
  // single character (the blank between words) is the commonest.
  static void copyShort(Char *to, const Char *from, size_t n)
  {
    if (n == 1)
      *to = *from;
    else if (n >= 8) {
      memcpy(to, from, 8 * sizeof(Char));
      memcpy(to + n - 8, from + n - 8, 8 * sizeof(Char));
    }
    else if (n >= 4) {
      memcpy(to, from, 4 * sizeof(Char));
      memcpy(to + n - 4, from + n - 4, 4 * sizeof(Char));
    }
    else {
      memcpy(to, from, 2 * sizeof(Char));
      memcpy(to + n - 2, from + n - 2, 2 * sizeof(Char));
    }
  }
  void growGatherBuffer(size_t n);
  bool appendGathered(const Char *s, size_t n, const Location &loc);
  void flushPendingText();
  void writeCdataEnd();
  void setOutput(OutputCharStream *target);
  Boolean encodable(Char c);

  Messenger &mgr_;
  OutputCharStream *document_;
  TextSink out_;
  IList<OutputCharStream> outputStack_;
  EncodabilityProbe *probe_;
  // Content text is gathered in [gatherBuf_, gatherEnd_) and escaped and
  // written in one pass; the location is that of the first event
  // gathered. The buffer holds pendingTextLimit + quickMax characters
  // (more while a longer event is gathered).
  std::vector<Char> gatherStore_;
  Char *gatherBuf_;
  Char *gatherEnd_;
  // gatherQuick() appends while gatherEnd_ is below it; closed, it is
  // gatherBuf_.
  Char *quickLimit_;
  Location pendingLoc_;
  const Location *eventLoc_;
  Boolean omittedCharReported_;
  Boolean useCdata_;
  Boolean inCdata_;
  // How many characters of "]]>" (0 to 2) the open section ends with.
  int nCdataEndMatched_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ContentWriter_INCLUDED */
