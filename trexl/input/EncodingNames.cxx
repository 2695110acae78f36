/*
 * Reduces the many spellings of an encoding name to one, so that callers can compare names and
 * look them up by it. canonicalEncodingName() strips the name with key(), tries an exact table,
 * then the numbered families through numberAfter(), and returns its argument untouched when
 * nothing matches. isXmlDetection() relies on the same reduction, so "x-m-l" counts as XML too.
 */
#include "input/EncodingNames.h"

#include <cctype>
#include <cstdlib>

namespace trexl {

// Upper case, without the characters that spellings of one name differ in.
static std::string key(const std::string &name)
{
  std::string k;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ' && c != '.')
      k += char(toupper((unsigned char)c));
  return k;
}

// The number that follows `prefix` at the start of `k`, or 0.
static int numberAfter(const std::string &k, const char *prefix)
{
  size_t n = std::char_traits<char>::length(prefix);
  // One or two digits are accepted: "LATIN1" tried with the prefix "L" fails on its length, and
  // atoi cannot overflow.
  if (k.compare(0, n, prefix) != 0 || k.size() == n || k.size() > n + 2)
    return 0;
  for (size_t i = n; i < k.size(); i++)
    if (!isdigit((unsigned char)k[i]))
      return 0;
  return atoi(k.c_str() + n);
}

std::string canonicalEncodingName(const std::string &name)
{
  static const struct { const char *key; const char *name; } names[] = {
    { "UTF8", "UTF-8" }, { "UTF16", "UTF-16" }, { "UTF32", "UTF-32" },
    { "UCS2", "ISO-10646-UCS-2" }, { "ISO10646UCS2", "ISO-10646-UCS-2" },
    { "UCS4", "ISO-10646-UCS-4" }, { "ISO10646UCS4", "ISO-10646-UCS-4" },
    { "ASCII", "US-ASCII" }, { "USASCII", "US-ASCII" },
    { "SHIFTJIS", "Shift_JIS" }, { "SJIS", "Shift_JIS" }, { "EUCJP", "EUC-JP" },
    { "EUCKR", "EUC-KR" }, { "KOI8R", "KOI8-R" }, { "KOI8U", "KOI8-U" }, { "BIG5", "Big5" },
    { "GB2312", "GB2312" }, { "GBK", "GBK" }, { "GB18030", "GB18030" },
    { "TIS620", "TIS-620" },
  };
  std::string k = key(name);
  for (const auto &entry : names)
    if (k == entry.key)
      return entry.name;
  // ISO-8859-N in the library's, iconv's and the registry's spellings.
  static const char *const isoPrefixes[] = { "ISO8859", "IS8859" };
  // A result of 0 means no match, so part 0 is refused along with 12 and whatever exceeds 16.
  for (const char *prefix : isoPrefixes)
    if (int n = numberAfter(k, prefix))
      if (n <= 16 && n != 12)
        return "ISO-8859-" + std::to_string(n);
  // Latin-N (and LN) is an ISO-8859 part.
  static const int latinParts[] = { 0, 1, 2, 3, 4, 9, 10, 13, 14, 15, 16 };
  // The number indexes latinParts: "latin-9" reduces to LATIN9 and gives latinParts[9], which is
  // 15, hence ISO-8859-15.
  static const char *const latinPrefixes[] = { "LATIN", "L" };
  for (const char *prefix : latinPrefixes)
    if (int n = numberAfter(k, prefix))
      if (n <= 10)
        return "ISO-8859-" + std::to_string(latinParts[n]);
  static const char *const windowsPrefixes[] = { "WINDOWS", "CP" };
  for (const char *prefix : windowsPrefixes)
    if (k.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) {
      // CP1252 leaves "1252" and becomes windows-1252; CP437 leaves three characters and falls
      // through to the unchanged name.
      std::string rest = k.substr(std::char_traits<char>::length(prefix));
      if (rest.size() == 4 && rest.compare(0, 3, "125") == 0 && isdigit((unsigned char)rest[3]))
        return "windows-" + rest;
    }
  return name;
}

bool isXmlDetection(const std::string &name)
{
  return key(name) == "XML";
}

} // namespace trexl
