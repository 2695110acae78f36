// UTF-8, one character at a time: its form for the writers that make
// bytes themselves (beyond U+10FFFF, which no XML character is, the
// four-byte form keeps the low 21 bits), and the strict reading of one
// sequence for the readers of UTF-8 input.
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

// The length of the UTF-8 sequence at `p` (before `end`): its length when
// valid (with its character in `c`), 0 when not, -1 when `end` comes first.
inline int utf8Sequence(const unsigned char *p, const unsigned char *end, Char &c)
{
  unsigned char b = *p;
  int n;
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF)
    n = 2, c = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F;
    if (b == 0xE0)
      low = 0xA0;
    else if (b == 0xED)
      high = 0x9F;
  }
  else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07;
    if (b == 0xF0)
      low = 0x90;
    else if (b == 0xF4)
      high = 0x8F;
  }
  else
    return 0;
  for (int i = 1; i < n; i++) {
    if (p + i >= end)
      return -1;
    unsigned char next = p[i];
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
      return 0;
    c = (c << 6) | (next & 0x3F);
  }
  return n;
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not Utf8_INCLUDED */
