// What the handler's files share: the record characters and the escaper
// that turns a character into a character reference.
#ifndef XmlOutputCommon_INCLUDED
#define XmlOutputCommon_INCLUDED 1

#include "config.h"
#include "OutputCharStream.h"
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

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlOutputCommon_INCLUDED */
