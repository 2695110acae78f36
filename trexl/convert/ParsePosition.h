// Where the parse stands: in the prolog or its DTD, in a subdocument, and
// inside or outside the document element. Outside it XML allows only
// comments, processing instructions and white space: what else the parser
// delivers there (text or elements after the document element's end tag,
// as it recovers from an error) is left out, with a warning once.
//
// Owns those states and whether the warning was given. Called by the
// handler for every event that moves the parse or writes content.
#ifndef ParsePosition_INCLUDED
#define ParsePosition_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "Location.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ParsePosition {
public:
  explicit ParsePosition(Messenger &mgr)
  : mgr_(mgr), inDtd_(0), inProlog_(1), subdocDepth_(0), openElements_(0), skipped_(0),
    documentEnded_(0), warned_(0)
  {
  }

  void dtdStarts() { inDtd_ = 1; }
  void dtdEnds() { inDtd_ = 0; }
  Boolean inDtd() const { return inDtd_; }
  // Before the instance of the document or of the subdocument being read.
  Boolean inProlog() const { return inProlog_; }
  void prologEnds() { inProlog_ = 0; }
  // A subdocument's parse, nested in the document's: its prolog first.
  void subdocStarts()
  {
    subdocDepth_++;
    inProlog_ = 1;
  }
  void subdocEnds()
  {
    inProlog_ = 0;
    subdocDepth_--;
  }
  unsigned subdocDepth() const { return subdocDepth_; }

  // Whether the start tag of an element at `loc` is written: not after the
  // document element ended.
  Boolean elementStarts(const Location &loc)
  {
    if (subdocDepth_ > 0)
      return 1;
    if (documentEnded_) {
      skipped_++;
      leaveOut(loc);
      return 0;
    }
    openElements_++;
    return 1;
  }
  // Whether its end tag is.
  Boolean elementEnds()
  {
    if (subdocDepth_ > 0)
      return 1;
    if (skipped_ > 0) {
      skipped_--;
      return 0;
    }
    if (openElements_ > 0 && --openElements_ == 0)
      documentEnded_ = 1;
    return 1;
  }
  // Whether data delivered now stands inside the document element (or a
  // subdocument's, which stands inside it).
  Boolean inElement() const { return openElements_ > 0 || subdocDepth_ > 0; }
  // Whether data outside it, `n` characters at `s`, is written: white
  // space only.
  Boolean outsideDataWritten(const Char *s, size_t n, const Location &loc);
  // Whether the parse reached the end of the document element.
  Boolean documentEnded() const { return documentEnded_; }
  // Whether what is delivered now comes after it.
  Boolean afterDocumentElement() const { return documentEnded_ && subdocDepth_ == 0; }
  // Something outside it at `loc` is left out: the warning, once.
  void leaveOut(const Location &loc);

private:

  Messenger &mgr_;
  Boolean inDtd_;
  Boolean inProlog_;
  unsigned subdocDepth_;
  // The document's own elements open, and those left out after its end.
  unsigned long openElements_;
  unsigned long skipped_;
  Boolean documentEnded_;
  Boolean warned_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ParsePosition_INCLUDED */
