// Whether the XML text that trexl wrote for an entity is one element with
// nothing but blanks around it, read a piece at a time (pieces split
// anywhere): what an XInclude document can be made of.
//
// Owns its position in the text and what it has found: the element's
// extent and name, and the blanks around it (at most maxBlanks). Used by
// the XInclude documents, one per entity file.
#ifndef ElementScan_INCLUDED
#define ElementScan_INCLUDED 1

#include "config.h"
#include "StringC.h"

#include <cstddef>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ElementScan {
public:
  enum { maxBlanks = 65536 };
  // The next piece of the text. In time of its length; stops looking once
  // the text is seen not to be one element.
  void scan(const StringC &piece);
  // After the last piece: why the text is not one element, or null when it
  // is.
  const char *verdict() const;
  // With a null verdict: the element is the characters [begin(), end()) of
  // the text, `name()` its type, `before()` and `after()` the blanks around.
  size_t begin() const { return begin_; }
  size_t end() const { return end_; }
  const StringC &name() const { return name_; }
  const StringC &before() const { return before_; }
  const StringC &after() const { return after_; }

private:
  enum Mode { inContent, inTagOpen, inDeclaration, inCommentOpen, inComment, inInstruction,
              inCdata, inStartTag, inEndTag };
  void step(Char c);
  void content(Char c);
  void tagOpen(Char c);
  void declaration(Char c);
  void startTag(Char c);
  void endTag(Char c);
  // Whether `c` ends a construct closed by `marks` times `mark` and ">".
  bool closes(Char c, Char mark, unsigned marks);
  // A character of content outside the element.
  void outsideElement(Char c);

  Mode mode_ = inContent;
  const char *why_ = 0;
  size_t at_ = 0;
  size_t tagAt_ = 0;
  unsigned long depth_ = 0;
  unsigned elements_ = 0;
  bool naming_ = false;
  Char quote_ = 0;
  Char previous_ = 0;
  unsigned marks_ = 0;
  size_t begin_ = 0, end_ = 0;
  StringC name_, before_, after_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ElementScan_INCLUDED */
