/*
 * Reads markup one character at a time through a state machine, to tell whether it is a single
 * element with only blanks around it. scan() feeds step(), which acts by the current mode; the
 * mode outlives the call, so a tag may be split between pieces. Nesting is a mere count, and the
 * name and extent come from the outermost tags. The first reason found stays in why_ and stops the
 * scan.
 */
#include "entities/ElementScan.h"

#include "text/XmlOutputCommon.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

bool isBlank(Char c)
{
  return c == ' ' || c == '\t' || c == RE || c == LF;
}

} // namespace

void ElementScan::scan(const StringC &piece)
{
  for (size_t i = 0; i < piece.size() && !why_; i++, at_++)
    step(piece[i]);
}

const char *ElementScan::verdict() const
{
  if (why_)
    return why_;
  if (elements_ == 0)
    return "it holds no element";
  // Depth alone would pass text cut off inside a tag: after "<a" it is still 0, but the mode is
  // inStartTag.
  return depth_ == 0 && mode_ == inContent ? 0 : "it holds an element it does not end";
}

void ElementScan::step(Char c)
{
  switch (mode_) {
  case inContent:
    content(c);
    break;
  case inTagOpen:
    tagOpen(c);
    break;
  case inDeclaration:
    declaration(c);
    break;
  case inCommentOpen:
    // The second hyphen of "<!--" starts no close.
    mode_ = inComment;
    marks_ = 0;
    break;
  case inComment:
    if (closes(c, '-', 2))
      mode_ = inContent;
    break;
  case inInstruction:
    if (closes(c, '?', 1))
      mode_ = inContent;
    break;
  case inCdata:
    if (closes(c, ']', 2))
      mode_ = inContent;
    break;
  case inStartTag:
    startTag(c);
    break;
  case inEndTag:
    endTag(c);
    break;
  }
}

void ElementScan::content(Char c)
{
  if (c == '<') {
    mode_ = inTagOpen;
    tagAt_ = at_;
  }
  else if (depth_ == 0)
    outsideElement(c);
}

void ElementScan::outsideElement(Char c)
{
  // At depth zero, blanks belong before the element until one has started and after it from then
  // on; each side has its own limit.
  StringC &blanks = elements_ == 0 ? before_ : after_;
  if (!isBlank(c))
    why_ = "it holds text outside its element";
  else if (blanks.size() >= maxBlanks)
    why_ = "it holds more than 65536 blanks around its element";
  else
    blanks += c;
}

void ElementScan::tagOpen(Char c)
{
  marks_ = 0;
  if (c == '/')
    mode_ = inEndTag;
  else if (c == '!')
    mode_ = inDeclaration;
  else if (c == '?') {
    mode_ = inInstruction;
    if (depth_ == 0)
      why_ = "it holds a comment or processing instruction outside its element";
  }
  else {
    mode_ = inStartTag;
    quote_ = 0;
    previous_ = c;
    naming_ = depth_ == 0;
    if (naming_ && elements_++ > 0)
      why_ = "it holds more than one element";
    else if (naming_) {
      begin_ = tagAt_;
      name_ += c;
    }
  }
}

// "<!--" or "<![CDATA[": trexl writes no other declaration in content.
void ElementScan::declaration(Char c)
{
  if (c == '-') {
    mode_ = inCommentOpen;
    if (depth_ == 0)
      why_ = "it holds a comment or processing instruction outside its element";
  }
  else {
    // The "CDATA[" that follows is read as if it were the section's contents, which cannot close
    // it, having neither ']' nor '>'.
    mode_ = inCdata;
    if (depth_ == 0)
      why_ = "it holds text outside its element";
  }
}

void ElementScan::startTag(Char c)
{
  if (naming_ && (isBlank(c) || c == '>' || c == '/'))
    naming_ = false;
  if (naming_)
    name_ += c;
  else if (quote_)
    quote_ = c == quote_ ? 0 : quote_;
  else if (c == '"' || c == '\'')
    quote_ = c;
  else if (c == '>') {
    mode_ = inContent;
    // In "<a/>" the '>' at 3 follows a '/', so the element ends at 4, one past it. In "<a b='/'>"
    // the closing quote comes between, and the element stays open.
    if (previous_ != '/')
      depth_++;
    else if (depth_ == 0)
      end_ = at_ + 1;
  }
  previous_ = c;
}

void ElementScan::endTag(Char c)
{
  if (c != '>')
    return;
  mode_ = inContent;
  if (depth_ > 0 && --depth_ == 0)
    end_ = at_ + 1;
}

bool ElementScan::closes(Char c, Char mark, unsigned marks)
{
  if (c == mark) {
    // Marks count as a run, so "--->" closes a comment too; any other character starts the count
    // again.
    marks_++;
    return false;
  }
  bool closed = c == '>' && marks_ >= marks;
  marks_ = 0;
  return closed;
}

#ifdef SP_NAMESPACE
}
#endif
