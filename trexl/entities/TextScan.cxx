/*
 * Reads markup one character at a time through four modes. The mode, the partial reference or
 * CDATA opening and the count of held brackets live in the object, so a piece may end anywhere and
 * the next one resumes there. Failure is final and nothing resets the state, so each text needs
 * its own scanner, and the verdict counts only after the last piece.
 */
#include "entities/TextScan.h"

#include "core/Ascii.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// Longer than any reference trexl writes ("&#x10FFFF;", "&quot;").
const size_t maxReference = 12;

} // namespace

void TextScan::scan(const StringC &piece)
{
  for (size_t i = 0; i < piece.size() && !failed_; i++) {
    Char c = piece[i];
    switch (mode_) {
    case inText:
      text(c);
      break;
    case inReference:
      reference(c);
      break;
    case inMarkup:
      markup(c);
      break;
    case inCdata:
      cdata(c);
      break;
    }
  }
}

void TextScan::emit(Char c)
{
  // Tests the decoded character, so "&#233;" counts as beyond ASCII although it is written in
  // ASCII.
  if (c >= 0x80)
    beyondAscii_ = true;
  if (each_)
    each_(&c, 1);
}

void TextScan::text(Char c)
{
  if (c == '&') {
    mode_ = inReference;
    pending_.resize(0);
  }
  else if (c == '<') {
    mode_ = inMarkup;
    pending_.resize(0);
    pending_ += c;
  }
  else
    emit(c);
}

void TextScan::reference(Char c)
{
  if (c != ';') {
    // Stops a stray "&" from collecting text without bound.
    if (pending_.size() >= maxReference)
      failed_ = true;
    pending_ += c;
    return;
  }
  mode_ = inText;
  if (!decodeReference())
    failed_ = true;
}

// &lt; &gt; &amp; &quot; &apos; &#N; &#xH;: any other is an entity's.
bool TextScan::decodeReference()
{
  static const struct { const char *name; Char c; } predefined[] = {
    { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' },
  };
  for (const auto &p : predefined)
    if (equalsAscii(pending_, p.name)) {
      emit(p.c);
      return true;
    }
  if (pending_.size() < 2 || pending_[0] != '#')
    return false;
  bool hex = pending_[1] == 'x';
  unsigned long value = 0;
  for (size_t i = hex ? 2 : 1; i < pending_.size(); i++) {
    Char d = pending_[i];
    int digit = d >= '0' && d <= '9' ? int(d - '0')
                : hex && d >= 'a' && d <= 'f' ? int(d - 'a' + 10)
                : hex && d >= 'A' && d <= 'F' ? int(d - 'A' + 10) : -1;
    if (digit < 0)
      return false;
    value = value * (hex ? 16 : 10) + digit;
    // Checked after each digit, so a long run of digits cannot overflow the value.
    if (value > 0x10FFFF)
      return false;
  }
  // A line break given by reference is a character the text cannot tell
  // from the file's own line ends.
  if (value == 10 || value == 13)
    return false;
  emit(Char(value));
  return true;
}

// Only "<![CDATA[" may begin here.
void TextScan::markup(Char c)
{
  static const char open[] = "<![CDATA[";
  // The "<" is already held, so `n` starts at 1 and indexes the next character expected.
  size_t n = pending_.size();
  if (Char((unsigned char)open[n]) != c) {
    failed_ = true;
    return;
  }
  pending_ += c;
  if (pending_.size() == sizeof(open) - 1) {
    mode_ = inCdata;
    brackets_ = 0;
  }
}

void TextScan::cdata(Char c)
{
  // Held back, since it may belong to the section's end.
  if (c == ']') {
    brackets_++;
    return;
  }
  if (c == '>' && brackets_ >= 2) {
    // For "]]]>" three are held: one is text and two belong to the end. markup() clears the count
    // at the next section.
    for (; brackets_ > 2; brackets_--)
      emit(']');
    mode_ = inText;
    return;
  }
  for (; brackets_ > 0; brackets_--)
    emit(']');
  emit(c);
}

#ifdef SP_NAMESPACE
}
#endif
