// The items of an attribute value's text (data, CDATA and SDATA entities'
// text), one call each.
#ifndef TextItems_INCLUDED
#define TextItems_INCLUDED 1

#include "config.h"
#include "Text.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Calls `each(type, chars, length, location)` for every item of `text`.
template <class Each> void forEachTextItem(const Text &text, Each each)
{
  TextIter iter(text);
  TextItem::Type type;
  const Char *p;
  size_t length;
  const Location *loc;
  while (iter.next(type, p, length, loc))
    each(type, p, length, *loc);
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TextItems_INCLUDED */
