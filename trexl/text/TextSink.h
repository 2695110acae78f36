// A stream that XML text is written to, with the escaping of each write
// given as its argument: the document, an entity's file, a side file, the
// DTD being built. Whether the stream is a file's (where a record end is a
// line feed, so that a line feed of the text must be a reference) is its
// own property; what else a write escapes is the writer's choice, a mask
// of the classes of XmlChars.h.
//
// Owns nothing: the stream is its owner's. Used by the content writer for
// the document's text and by every writer of declarations for theirs.
#ifndef TextSink_INCLUDED
#define TextSink_INCLUDED 1

#include "config.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "text/OutputStreams.h"
#include "text/XmlChars.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Told of each character that a write left out because XML cannot hold it.
class OmittedChars {
public:
  virtual ~OmittedChars() { }
  virtual void omitted(Char c) = 0;
};

class TextSink {
public:
  explicit TextSink(OutputCharStream *stream = 0) { reset(stream); }
  void reset(OutputCharStream *stream);
  OutputCharStream &stream() { return *stream_; }
  OutputCharStream *streamPointer() const { return stream_; }
  // The stream when it is UTF-8, to be written bytes, else null.
  Utf8OutputCharStream *utf8() const { return fast_; }
  // Whether the stream is a file's: a record end is written as a line
  // feed, and a line feed of the text must be a character reference.
  bool translatesRecords() const { return records_; }

  // Writes `n` characters with those that `mask` selects escaped: markup
  // characters as XML's entity references (or, with escNumeric, as
  // character references), white space and "%" as character references,
  // and characters XML cannot hold left out, each told to `omitted`
  // (which may be null).
  void writeEscaped(const Char *s, size_t n, unsigned mask, OmittedChars *omitted);
  void writeEscaped(const StringC &s, unsigned mask, OmittedChars *omitted)
  {
    writeEscaped(s.data(), s.size(), mask, omitted);
  }
  // ASCII markup: as bytes on a UTF-8 stream, else as characters.
  template <size_t N> void writeAscii(const char (&s)[N])
  {
    if (fast_)
      fast_->writeBytes(s, N - 1);
    else
      *stream_ << s;
  }
  // Characters as they stand, such as a name.
  void writeText(const StringC &s) { writeRun(s.data(), s.size()); }
  void writeRun(const Char *s, size_t n)
  {
    if (fast_)
      fast_->writeOrdinary(s, n, 0);
    else
      stream_->write(s, n);
  }
  // A record end, as the stream writes one (a line feed in a file).
  void writeRecordEnd()
  {
    if (fast_)
      fast_->writeBytes(fast_->translatesRecords() ? "\n" : "\r", 1);
    else
      stream_->put(13);
  }
  // "&#N;" for `c`.
  void writeCharRef(Char c);

private:
  size_t writeOrdinary(const Char *s, size_t n, unsigned mask);
  void writeSpecial(const Char *p, const Char *end, unsigned mask, OmittedChars *omitted);

  OutputCharStream *stream_;
  // stream_ when it is a UTF-8 stream that takes runs of text directly.
  Utf8OutputCharStream *fast_;
  bool records_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TextSink_INCLUDED */
