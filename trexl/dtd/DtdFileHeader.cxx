/*
 * Writes the comment lines that identify a converted DTD and parses them back from a file's raw
 * bytes. Writing spaces out the hyphens of identifiers and flags, and reading does not undo that,
 * so the comparisons bring both sides to the written form first. Both directions share the line
 * prefixes and the fixed width of the hashes: a change to one needs the same change to the other.
 * Reading first reduces the bytes to a few decoded lines, then tells each line by its prefix.
 */
#include "dtd/DtdFileHeader.h"

#include "core/Ascii.h"
#include "core/Utf8.h"
#include "text/XmlOutputCommon.h"

#include <cstdio>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

const char dtdLine[] = "<!-- DTD: ";
const char flagsLine[] = "<!-- flags: ";
const char hashLine[] = "<!-- fingerprint: ";
// read() takes these four characters off the flags line by a plain 4, so the two must change
// together.
const char commentEnd[] = " -->";

// What a comment holds: "--" spaced out (which leaves a text spaced out
// already as it is).
void appendCommentText(StringC &out, const StringC &text)
{
  for (size_t i = 0; i < text.size(); i++) {
    // The test looks at the input, not at what was written, so "---" becomes "- - -".
    if (text[i] == '-' && i > 0 && text[i - 1] == '-')
      out += Char(' ');
    out += text[i];
  }
}

StringC commentText(const StringC &text)
{
  StringC out;
  appendCommentText(out, text);
  return out;
}

void appendHex(StringC &out, uint64_t n)
{
  // Sixteen digits and the terminating NUL.
  char digits[17];
  snprintf(digits, sizeof digits, "%016llx", (unsigned long long)n);
  appendAscii(out, digits);
}

bool startsWith(const StringC &line, const char *ascii, size_t &after)
{
  size_t i = 0;
  for (; ascii[i]; i++)
    if (i >= line.size() || line[i] != Char((unsigned char)ascii[i]))
      return false;
  // Set only on a full match; callers that try a prefix in vain keep their old position.
  after = i;
  return true;
}

// The quoted text after `keyword` in `line`, from `from` on; false when
// there is none.
bool quoted(const StringC &line, const char *keyword, size_t &from, StringC &value)
{
  size_t at;
  StringC rest(line.data() + from, line.size() - from);
  if (!startsWith(rest, keyword, at) || at >= rest.size() || rest[at] != '"')
    return false;
  size_t close = at + 1;
  while (close < rest.size() && rest[close] != '"')
    close++;
  if (close == rest.size())
    return false;
  value.assign(rest.data() + at + 1, close - at - 1);
  // `close` counts from the old `from`: for PUBLIC "a" the closing quote is at 9, so `from` moves
  // on by 10, just past it. On failure `from` and `value` stay as they were.
  from += close + 1;
  return true;
}

bool hexAfter(const StringC &line, size_t from, uint64_t &n)
{
  n = 0;
  size_t digits = 0;
  for (; from < line.size() && digits < 16; from++, digits++) {
    Char c = line[from];
    unsigned v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 16;
    if (v == 16)
      break;
    n = n << 4 | v;
  }
  // Fewer than sixteen digits fail, as do capitals, which appendHex never writes; `n` then holds
  // what was read so far.
  return digits == 16;
}

// The text of a file's first bytes: NUL bytes (of UTF-16 or UCS-4 ASCII)
// and byte order marks left out, UTF-8 decoded, any other byte as itself.
std::vector<StringC> firstLines(const std::string &bytes)
{
  std::string kept;
  int ends = 0;
  // Without the NUL bytes, UTF-16 "<!" in either byte order becomes plain "<!", and the prefixes
  // match. Six line ends or maxSize bytes end the scan, so a large file costs no more than a small
  // one.
  for (size_t i = 0; i < bytes.size() && i < DtdFileHeader::maxSize && ends < 6; i++)
    if (bytes[i] != 0 && (unsigned char)bytes[i] != 0xFE && (unsigned char)bytes[i] != 0xFF) {
      kept += bytes[i];
      ends += bytes[i] == '\n';
    }
  std::vector<StringC> lines(1);
  const unsigned char *p = (const unsigned char *)kept.data(), *end = p + kept.size();
  while (p < end && lines.size() <= 6) {
    Char c = *p;
    int n = c >= 0x80 ? utf8Sequence(p, end, c) : 1;
    // Bytes that are no UTF-8 sequence, as in a Latin-1 file, count as one character each, so the
    // loop always advances.
    if (n <= 0) {
      c = *p;
      n = 1;
    }
    p += n;
    if (c == '\n')
      lines.push_back(StringC());
    else if (c != '\r')
      lines.back() += c;
  }
  return lines;
}

} // namespace

StringC DtdFileHeader::text() const
{
  StringC text;
  appendAscii(text, dtdLine);
  if (publicId.size() == 0 && systemId.size() == 0)
    appendAscii(text, "none");
  if (publicId.size() > 0) {
    appendAscii(text, "PUBLIC \"");
    appendCommentText(text, publicId);
    appendAscii(text, "\"");
  }
  if (systemId.size() > 0) {
    appendAscii(text, publicId.size() > 0 ? " SYSTEM \"" : "SYSTEM \"");
    appendCommentText(text, systemId);
    appendAscii(text, "\"");
  }
  appendAscii(text, commentEnd);
  text += RE;
  appendAscii(text, flagsLine);
  if (flags.size() == 0)
    appendAscii(text, "none");
  appendCommentText(text, flags);
  appendAscii(text, commentEnd);
  text += RE;
  appendAscii(text, hashLine);
  // The fixed width lets read() find the text after the first hash by skipping sixteen characters.
  appendHex(text, fingerprint);
  appendAscii(text, "; declarations: ");
  appendHex(text, declarations);
  appendAscii(text, commentEnd);
  text += RE;
  return text;
}

bool DtdFileHeader::read(const std::string &bytes, DtdFileHeader &header)
{
  // Clears what an earlier read left; after a false return the header may still be partly filled.
  header = DtdFileHeader();
  bool dtd = false, flags = false, hashes = false;
  for (const StringC &line : firstLines(bytes)) {
    size_t at;
    if (startsWith(line, dtdLine, at)) {
      dtd = true;
      // The result is not needed: with no public identifier `at` stays put, and SYSTEM is looked
      // for at the same place.
      quoted(line, "PUBLIC ", at, header.publicId);
      if (header.publicId.size() > 0 && at < line.size() && line[at] == ' ')
        at++;
      quoted(line, "SYSTEM ", at, header.systemId);
    }
    else if (startsWith(line, flagsLine, at)) {
      flags = true;
      // For "<!-- flags: -x lower -->", 24 characters long, `at` is 12 and `end` 20, which leaves
      // "-x lower". A line too short for the ending gives an empty value.
      size_t end = line.size() >= at + 4 ? line.size() - 4 : at;
      StringC value(line.data() + at, end - at);
      if (!equalsAscii(value, "none"))
        header.flags = value;
    }
    else if (startsWith(line, hashLine, at)) {
      size_t second;
      StringC rest(line.data() + at + 16, line.size() > at + 16 ? line.size() - at - 16 : 0);
      hashes = hexAfter(line, at, header.fingerprint)
               && startsWith(rest, "; declarations: ", second)
               && hexAfter(rest, second, header.declarations);
    }
  }
  return dtd && flags && hashes;
}

StringC DtdFileHeader::flagsName() const
{
  StringC name(flags);
  if (name.size() == 0)
    appendAscii(name, "(none)");
  return name;
}

bool DtdFileHeader::sameDtd(const DtdFileHeader &other) const
{
  // A public identifier on one side only makes the two differ, even where the system identifiers
  // agree.
  if (publicId.size() > 0 || other.publicId.size() > 0)
    return commentText(publicId) == commentText(other.publicId);
  return commentText(systemId) == commentText(other.systemId);
}

bool DtdFileHeader::sameFlags(const DtdFileHeader &other) const
{
  return commentText(flags) == commentText(other.flags);
}

#ifdef SP_NAMESPACE
}
#endif
