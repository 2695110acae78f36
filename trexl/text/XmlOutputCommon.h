// What the writer's files share: the record characters, the escaper that
// turns a character into a character reference, and the choice of quote.
#ifndef XmlOutputCommon_INCLUDED
#define XmlOutputCommon_INCLUDED 1

#include "config.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "types.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static const Char RE = 13;
static const Char LF = 10;

// The escaper of every encoding stream: a character that the output
// encoding cannot carry becomes a character reference.
inline void escape(OutputCharStream &s, Char c)
{
  s << "&#" << (unsigned long)c << ";";
}

// Writes `chars` as the XML versions of the ISO sets declare them: every
// character as a reference, and the characters that are markup in the
// replacement text escaped twice, since a single reference is expanded
// when the declaration is read.
inline void outputCharacterReferences(OutputCharStream &os, const StringC &chars)
{
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < chars.size(); i++) {
    Char c = chars[i];
    if (c == '<' || c == '&') {
      os << "&#38;#" << (unsigned long)c << ";";
      continue;
    }
    os << "&#x";
    int digits = 4;
    while (digits < 6 && (c >> (4 * digits)) != 0)
      digits++;
    for (int d = digits - 1; d >= 0; d--)
      os.put(Char(hex[(c >> (4 * d)) & 0xF]));
    os << ";";
  }
}

// The quote mark for a literal holding `contents`: an apostrophe when it
// holds a double quote, else a double quote.
inline char getQuoteMark(const StringC *contents)
{
  for (size_t i = 0; i < contents->size(); i++)
    if ((*contents)[i] == '"')
      return '\'';
  return '"';
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlOutputCommon_INCLUDED */
