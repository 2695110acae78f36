// Whether the XML text that trexl wrote for an entity is text alone, read
// a piece at a time (pieces split anywhere): character data, references to
// XML's predefined entities and to characters, and CDATA sections; and
// that text, decoded. What an XInclude of parse="text" includes exactly.
//
// Owns its position in the markup it is reading. Used by the XInclude
// documents, once to decide and once to write the text out.
#ifndef TextScan_INCLUDED
#define TextScan_INCLUDED 1

#include "config.h"
#include "StringC.h"

#include <functional>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class TextScan {
public:
  // `each` (may be empty) receives the decoded text a run at a time.
  explicit TextScan(std::function<void(const Char *, size_t)> each = nullptr)
  : each_(std::move(each))
  {
  }
  // The next piece. In time of its length; stops looking once the text is
  // seen to be more than text.
  void scan(const StringC &piece);
  // After the last piece: whether it was text alone, which a text include
  // gives back as it is: no line break from a reference (XML would read
  // it as a character the text file cannot hold apart), and, with
  // `asciiOnly`, nothing beyond ASCII.
  bool isText(bool asciiOnly) const
  {
    return !failed_ && mode_ == inText && !(asciiOnly && beyondAscii_);
  }

private:
  enum Mode { inText, inReference, inMarkup, inCdata };
  void text(Char c);
  void reference(Char c);
  void markup(Char c);
  void cdata(Char c);
  void emit(Char c);
  bool decodeReference();

  std::function<void(const Char *, size_t)> each_;
  Mode mode_ = inText;
  bool failed_ = false;
  bool beyondAscii_ = false;
  // A reference's name or "<![CDATA[" read so far (bounded: at most a
  // reference's length, or the nine characters).
  StringC pending_;
  // How many "]" before a possible "]]>".
  unsigned brackets_ = 0;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TextScan_INCLUDED */
