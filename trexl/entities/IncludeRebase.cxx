/*
 * Copies XML text through to out_, rewriting the href of each xi:include so that it names the same
 * file from another directory. feed() runs each character through the current state: inText()
 * looks for tokens, the href state gathers a URL for rebased(), and passOver() copies comments,
 * CDATA sections and processing instructions unchanged. held_ and the state last between calls, so
 * a token may be split across pieces; finish() has to follow the last one.
 */
#include "entities/IncludeRebase.h"

#include "files/OutputFiles.h"
#include "files/Paths.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

const char includeStart[] = "<xi:include href=\"";
// The State values from `comment` on must stand in this order, since the state less `comment` is
// the index here.
const struct {
  const char *start;
  const char *end;
} skipped[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<?", "?>" } };

// Whether `held` is `token` or the beginning of it.
bool begins(const StringC &held, const char *token, bool &whole)
{
  size_t n = strlen(token);
  // Set from the length alone, so it means something only when the result is true.
  whole = held.size() == n;
  if (held.size() > n)
    return false;
  for (size_t i = 0; i < held.size(); i++)
    if (held[i] != Char((unsigned char)token[i]))
      return false;
  return true;
}

bool endsWith(const StringC &s, const char *tail)
{
  size_t n = strlen(tail);
  if (s.size() < n)
    return false;
  for (size_t i = 0; i < n; i++)
    if (s[s.size() - n + i] != Char((unsigned char)tail[i]))
      return false;
  return true;
}

int hexValue(Char c)
{
  return c >= '0' && c <= '9' ? int(c - '0') : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
         : c >= 'a' && c <= 'f' ? int(c - 'a' + 10) : -1;
}

} // namespace

IncludeRebase::IncludeRebase(const std::string &fromDir, const std::string &toDir,
                             const std::function<void(const StringC &)> &out)
: fromDir_(fromDir), toDir_(toDir), out_(out)
{
}

void IncludeRebase::feed(const StringC &chars)
{
  for (size_t i = 0; i < chars.size(); i++) {
    Char c = chars[i];
    if (state_ == text)
      inText(c);
    else if (state_ == href) {
      if (c == '"') {
        ready_ += rebased(held_);
        ready_ += c;
        held_.resize(0);
        state_ = text;
      }
      else
        held_ += c;
    }
    else
      passOver(c, skipped[state_ - comment].end);
  }
  out_(ready_);
  ready_.resize(0);
}

// Text holds back what may begin an include or a construct passed over.
void IncludeRebase::inText(Char c)
{
  held_ += c;
  for (;;) {
    bool whole, any = false;
    if (begins(held_, includeStart, whole)) {
      any = true;
      if (whole) {
        ready_ += held_;
        held_.resize(0);
        state_ = href;
        return;
      }
    }
    // "<!" begins two of these tokens, so held_ waits until a further character decides between
    // them.
    for (size_t k = 0; k < sizeof(skipped) / sizeof(skipped[0]); k++)
      if (begins(held_, skipped[k].start, whole)) {
        any = true;
        if (whole) {
          ready_ += held_;
          held_.resize(0);
          state_ = State(comment + k);
          return;
        }
      }
    if (any)
      return;
    // Not a token's start: its first character goes, the rest may be one.
    ready_ += held_[0];
    // With "<<?", the second '<' makes held_ match nothing; the first goes out, the other stays,
    // and '?' then completes "<?".
    held_ = StringC(held_.data() + 1, held_.size() - 1);
    if (held_.size() == 0)
      return;
  }
}

void IncludeRebase::passOver(Char c, const char *end)
{
  ready_ += c;
  held_ += c;
  // Three characters are as many as the longest end has; a longer end in the table would never
  // match. held_ is empty on entry, so the hyphens of "<!--" cannot help to close it: "<!-->"
  // leaves the comment open.
  if (held_.size() > 3)
    held_ = StringC(held_.data() + held_.size() - 3, 3);
  if (endsWith(held_, end)) {
    held_.resize(0);
    state_ = text;
  }
}

// The href (a URL trexl wrote: a relative path, percent-escaped), as the
// same file from `toDir_`.
StringC IncludeRebase::rebased(const StringC &url) const
{
  std::string path;
  for (size_t i = 0; i < url.size(); i++) {
    int high, low;
    // "%20" becomes 2 * 16 + 0 = 32, a space; a '%' without two hex digits after it is kept as it
    // is.
    if (url[i] == '%' && i + 2 < url.size() && (high = hexValue(url[i + 1])) >= 0
        && (low = hexValue(url[i + 2])) >= 0) {
      path += char(high * 16 + low);
      i += 2;
    }
    else
      path += char(url[i]);
  }
  return OutputFiles::referenceFrom(fromDir_ + "/" + path, toDir_);
}

void IncludeRebase::finish()
{
  // In text, a token begun but not completed, such as a final '<', is still held and goes out
  // unchanged.
  ready_ += held_;
  held_.resize(0);
  out_(ready_);
  ready_.resize(0);
}

#ifdef SP_NAMESPACE
}
#endif
