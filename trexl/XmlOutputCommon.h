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
