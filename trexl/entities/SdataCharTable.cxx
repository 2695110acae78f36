/*
 * Turns SDATA text such as "[mdash ]" into characters. A lookup tries a few recently asked texts
 * first, then the names read from files, then the vocabulary's own, and last a binary search of
 * the ISO table; what it finds, or that it found nothing, is remembered for the next call. Loading
 * a file reads it whole, walks its declarations with a forward-only cursor and stores each value
 * fully expanded. Whatever changes the names must empty the remembered texts, or old answers would
 * outlive the change.
 */
#include "entities/SdataCharTable.h"

#include "entities/IsoEntities.h"
#include "files/Paths.h"
#include "core/Utf8.h"
#include "text/XmlChars.h"

#include <cerrno>
#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Whether the SDATA text is an ISO placeholder, "[" name spaces "]"; its
// name then ends at `end` (it starts at 1).
static bool placeholderName(const Char *text, size_t length, size_t &end)
{
  // The length test comes first because the other two read the first and last characters. For
  // "[mdash ]", of length 8, `end` stops at 6, so the name is the 5 characters from index 1.
  if (length < 3 || text[0] != '[' || text[length - 1] != ']')
    return false;
  end = 1;
  while (end < length - 1 && text[end] != ' ')
    end++;
  // A space right after the bracket leaves no name, as in "[ ]".
  if (end == 1)
    return false;
  // Only padding may follow the name, so "[a b]" is refused at the "b".
  for (size_t i = end; i < length - 1; i++)
    if (text[i] != ' ')
      return false;
  return true;
}

// Orders an ISO name against the name s[0, n), byte by byte.
static int compareName(const char *iso, const Char *s, size_t n)
{
  for (size_t i = 0; i < n; i++, iso++) {
    Char c = (unsigned char)*iso;
    // The end of `iso` reads as 0 and sorts first, so "lt" comes before "ltimes"; when `iso` is
    // the longer one, the return after the loop puts it last.
    if (c != s[i])
      return c == 0 || c < s[i] ? -1 : 1;
  }
  return *iso ? 1 : 0;
}

// A hit points into a remembered slot, a miss into `found_` or `added_`; a later call may
// overwrite the first two, so a caller that keeps the characters must copy them.
const StringC *SdataCharTable::characters(const Char *text, size_t length) const
{
  for (const Recent &recent : recent_)
    // An empty string's data may be null, which memcmp must not see.
    if (recent.text.size() == length
        && (length == 0 || memcmp(recent.text.data(), text, length * sizeof(Char)) == 0))
      return recent.found ? &recent.chars : 0;
  const StringC *chars = lookUp(text, length);
  // Slots are reused in turn: the fifth different text replaces the first. Texts that stand for
  // nothing take a slot too, which spares repeated searches for them.
  Recent &recent = recent_[nextRecent_];
  nextRecent_ = (nextRecent_ + 1) % recentCount;
  recent.text.assign(text, length);
  recent.found = chars != 0;
  if (chars)
    recent.chars = *chars;
  return chars;
}

const StringC *SdataCharTable::lookUp(const Char *text, size_t length) const
{
  size_t end;
  if (!placeholderName(text, length, end))
    return 0;
  const Char *name = text + 1;
  size_t nameLength = end - 1;
  // Names from files are kept as UTF-8 bytes, so the name is encoded the same way before it is
  // looked up.
  if (!added_.empty()) {
    std::string key;
    for (size_t i = 0; i < nameLength; i++)
      appendUtf8(key, name[i]);
    std::map<std::string, StringC>::const_iterator it = added_.find(key);
    if (it != added_.end())
      return &it->second;
  }
  if (const StringC *own = vocabularyName(name, nameLength))
    return own;
  // Searches the half-open range from `lo` to `hi`, which relies on the ISO table being sorted in
  // the order compareName() uses.
  size_t lo = 0, hi = trexl::isoEntityCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int order = compareName(trexl::isoEntities[mid].name, name, nameLength);
    if (order == 0) {
      found_.resize(0);
      found_ += Char(trexl::isoEntities[mid].character);
      return &found_;
    }
    if (order < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return 0;
}

// Shares `found_` with lookUp(). With no vocabulary set the count is 0, so the null pointer is not
// touched.
const StringC *SdataCharTable::vocabularyName(const Char *name, size_t length) const
{
  for (size_t i = 0; i < vocabularyCount_; i++)
    if (compareName(vocabulary_[i].name, name, length) == 0) {
      found_.resize(0);
      found_ += vocabulary_[i].c;
      return &found_;
    }
  return 0;
}

// Keeps the pointer without copying, so the array must outlive the table; the callers pass static
// ones. A second call replaces the first vocabulary and does not add to it.
void SdataCharTable::useVocabulary(const Named *names, size_t count)
{
  vocabulary_ = names;
  vocabularyCount_ = count;
  forgetRecent();
}

// The names LinuxDoc's short-reference maps and its authors use for ASCII
// whose ISO characters differ: ISOdia's spacing tilde (U+02DC) and
// circumflex (U+02C6). The maps' other names (lowbar, num, verbar, ...) are
// ASCII in the ISO sets already.
void SdataCharTable::useLinuxDocAscii()
{
  static const Named names[] = { { "circ", '^' }, { "tilde", '~' } };
  useVocabulary(names, sizeof(names) / sizeof(names[0]));
}

void SdataCharTable::useDocBookNames()
{
  static const Named names[] = { { "euro", 0x20AC } };
  useVocabulary(names, sizeof(names) / sizeof(names[0]));
}

// What was looked up before may be overridden now.
void SdataCharTable::forgetRecent()
{
  // An emptied slot can only match an empty text, for which "not found" is the right answer.
  for (Recent &recent : recent_) {
    recent.text.resize(0);
    recent.found = false;
  }
}

bool SdataCharTable::addFile(const std::string &path, std::string &error)
{
  // Done before reading, since declarations take effect one by one and those ahead of an error
  // stay in the table.
  forgetRecent();
  // Far more than every entity set there is; a device would never end.
  static const size_t sizeLimit = 16 << 20;
  std::string text;
  // The result is an errno value, 0 for success; two of them get wording that fits a file better
  // than the system's.
  int failed = trexl::readFile(path, sizeLimit, text);
  if (failed) {
    error = failed == EINVAL ? "not a regular file"
            : failed == EFBIG ? "larger than 16 MiB" : strerror(failed);
    return false;
  }
  return addDeclarations(text, error);
}

namespace {

// Reads XML entity declarations from UTF-8 text.
class DeclarationReader {
public:
  // Holds a reference, so the text must outlive the reader. A skip or literal that fails leaves
  // the position where it was, which lets the caller try something else there.
  explicit DeclarationReader(const std::string &text) : text_(text), pos_(0) { }
  bool atEnd()
  {
    skipSpace();
    return pos_ >= text_.size();
  }
  bool skip(const char *s)
  {
    size_t n = strlen(s);
    if (text_.compare(pos_, n, s) != 0)
      return false;
    pos_ += n;
    return true;
  }
  // The search starts after the opening already skipped, so "<!-->" does not count as a finished
  // comment.
  bool skipPast(const char *s)
  {
    size_t found = text_.find(s, pos_);
    if (found == std::string::npos)
      return false;
    pos_ = found + strlen(s);
    return true;
  }
  bool skipSpace()
  {
    size_t start = pos_;
    while (pos_ < text_.size() && strchr(" \t\r\n", text_[pos_]))
      pos_++;
    return pos_ > start;
  }
  std::string name()
  {
    size_t start = pos_;
    while (pos_ < text_.size() && !strchr(" \t\r\n\"'>%", text_[pos_]))
      pos_++;
    return text_.substr(start, pos_ - start);
  }
  // Ends at the same kind of quote it began with, so "it's" in double quotes is read whole.
  bool literal(std::string &value)
  {
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\''))
      return false;
    size_t end = text_.find(text_[pos_], pos_ + 1);
    if (end == std::string::npos)
      return false;
    value = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return true;
  }
  size_t position() const { return pos_; }
  // Counted only for a message.
  std::string lineAt(size_t pos) const
  {
    size_t line = 1;
    for (size_t i = 0; i < pos && i < text_.size(); i++)
      if (text_[i] == '\n')
        line++;
    return "line " + std::to_string(line);
  }
private:
  const std::string &text_;
  size_t pos_;
};

bool decodeUtf8(const std::string &s, StringC &out)
{
  const unsigned char *p = (const unsigned char *)s.data(), *end = p + s.size();
  while (p < end) {
    Char c = *p;
    // ASCII needs no decoding; for a longer sequence utf8Sequence() fills in `c` and gives the
    // byte count, or 0 or less when it is malformed.
    int n = c < 0x80 ? 1 : utf8Sequence(p, end, c);
    if (n <= 0)
      return false;
    out += c;
    p += n;
  }
  return true;
}

// Expands the character references of `in`; false when an "&" starts
// anything else.
bool expandCharRefs(const StringC &in, StringC &out)
{
  for (size_t i = 0; i < in.size(); i++) {
    if (in[i] != '&') {
      out += in[i];
      continue;
    }
    size_t j = i + 1;
    if (j >= in.size() || in[j] != '#')
      return false;
    j++;
    bool hex = j < in.size() && in[j] == 'x';
    if (hex)
      j++;
    unsigned long c = 0;
    size_t digits = 0;
    for (; j < in.size() && in[j] != ';'; j++, digits++) {
      Char d = in[j];
      int v = d >= '0' && d <= '9' ? int(d - '0')
              : hex && d >= 'a' && d <= 'f' ? int(d - 'a' + 10)
              : hex && d >= 'A' && d <= 'F' ? int(d - 'A' + 10) : -1;
      // Testing `c` before the multiplication keeps it within range however many digits follow: at
      // most 0x10FFFF times 16 plus 15.
      if (v < 0 || c > 0x10FFFF)
        return false;
      c = c * (hex ? 16 : 10) + v;
    }
    // Refuses a missing ";", a reference without digits such as "&#;", and a last digit that took
    // the value past the limit.
    if (j >= in.size() || digits == 0 || c > 0x10FFFF)
      return false;
    out += Char(c);
    // Leaves `i` on the ";", which the loop's own step then passes.
    i = j;
  }
  return true;
}

} // namespace

bool SdataCharTable::addDeclarations(const std::string &text, std::string &error)
{
  DeclarationReader reader(text);
  while (!reader.atEnd()) {
    if (reader.skip("<!--")) {
      if (!reader.skipPast("-->")) {
        error = reader.lineAt(reader.position()) + ": comment without its end";
        return false;
      }
      continue;
    }
    if (reader.skip("<?")) {
      if (!reader.skipPast("?>")) {
        error = reader.lineAt(reader.position()) + ": processing instruction without its end";
        return false;
      }
      continue;
    }
    // Kept so that errors name the line where the declaration starts, not where reading stopped.
    const size_t start = reader.position();
    if (!reader.skip("<!ENTITY") || !reader.skipSpace()) {
      error = reader.lineAt(start) + ": expected an entity declaration";
      return false;
    }
    bool parameter = reader.skip("%");
    if (parameter)
      reader.skipSpace();
    std::string name = reader.name(), value;
    reader.skipSpace();
    if (name.empty() || !reader.literal(value)) {
      error = reader.lineAt(start) + ": expected an entity name and a quoted value";
      return false;
    }
    reader.skipSpace();
    if (!reader.skip(">")) {
      error = reader.lineAt(start) + ": expected \">\" after the value of " + name;
      return false;
    }
    // A parameter entity must still be well formed up to its ">", but its value is not examined.
    if (parameter)
      continue;
    // Character references are expanded when the declaration is read, and
    // again when a reference's replacement text is ("&#38;#60;" is "<").
    StringC raw, replacement, chars;
    if (!decodeUtf8(value, raw)) {
      error = reader.lineAt(start) + ": the value of " + name + " is not UTF-8";
      return false;
    }
    // "&#38;" alone fails in the second pass, where it has become a bare "&"; "&#38;#38;" gives
    // "&".
    if (!expandCharRefs(raw, replacement) || !expandCharRefs(replacement, chars)) {
      error = reader.lineAt(start) + ": the value of " + name + " holds more than characters and "
              "character references";
      return false;
    }
    // The percent sign is sought in the value as written, so "&#37;" may supply one. "<" is sought
    // after the first expansion, so "&#60;" is refused while "&#38;#60;" passes.
    bool markup = false;
    for (size_t i = 0; i < raw.size(); i++)
      markup = markup || raw[i] == '%';
    for (size_t i = 0; i < replacement.size(); i++)
      markup = markup || replacement[i] == '<';
    if (markup) {
      error = reader.lineAt(start) + ": the value of " + name + " holds markup, not only characters";
      return false;
    }
    for (size_t i = 0; i < chars.size(); i++)
      if (isNonXmlChar(chars[i])) {
        error = reader.lineAt(start) + ": the value of " + name + " holds a character that XML cannot hold";
        return false;
      }
    if (chars.size() == 0) {
      error = reader.lineAt(start) + ": the value of " + name + " is empty";
      return false;
    }
    // A later declaration of the same name, in this file or the next, replaces the earlier one.
    added_[name] = chars;
  }
  return true;
}

#ifdef SP_NAMESPACE
}
#endif
