// The UTF-8 form of one character, for the writers that make bytes
// themselves. Beyond U+10FFFF (which no XML character is) the four-byte
// form keeps the low 21 bits.
#ifndef Utf8_INCLUDED
#define Utf8_INCLUDED 1

#include "config.h"
#include "types.h"

#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Writes `c` at `out` (four bytes at most); returns the end.
inline char *putUtf8(Char c, char *out)
{
  if (c < 0x80)
    *out++ = char(c);
  else if (c < 0x800) {
    *out++ = char(0xC0 | (c >> 6));
    *out++ = char(0x80 | (c & 0x3F));
  }
  else if (c < 0x10000) {
    *out++ = char(0xE0 | (c >> 12));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
  }
  else {
    *out++ = char(0xF0 | ((c >> 18) & 0x07));
    *out++ = char(0x80 | ((c >> 12) & 0x3F));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
  }
  return out;
}

inline void appendUtf8(std::string &s, Char c)
{
  char bytes[4];
  s.append(bytes, putUtf8(c, bytes) - bytes);
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not Utf8_INCLUDED */
