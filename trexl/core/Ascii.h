// ASCII text in the library's strings of characters.
#ifndef Ascii_INCLUDED
#define Ascii_INCLUDED 1

#include "config.h"
#include "StringC.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Appends and compares byte by byte, each widened through unsigned char so that a negative char
// cannot become a huge Char.
inline void appendAscii(StringC &s, const char *ascii)
{
  for (; *ascii; ascii++)
    s += Char((unsigned char)*ascii);
}

inline bool equalsAscii(const StringC &s, const char *ascii)
{
  size_t i = 0;
  for (; ascii[i]; i++)
    if (i >= s.size() || s[i] != Char((unsigned char)ascii[i]))
      return false;
  // A longer s fails here: "abc" against "ab" leaves i at 2.
  return i == s.size();
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not Ascii_INCLUDED */
