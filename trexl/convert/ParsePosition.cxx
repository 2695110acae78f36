/*
 * Sorts data outside the document element into written and left out, and gives the single warning
 * that every refusal shares.
 */
#include "convert/ParsePosition.h"
#include "convert/ConvertMessages.h"

#include "text/XmlChars.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

void ParsePosition::leaveOut(const Location &loc)
{
  if (warned_)
    return;
  warned_ = 1;
  mgr_.setNextLocation(loc);
  mgr_.message(ConvertMessages::outsideDocumentElement);
}

Boolean ParsePosition::outsideDataWritten(const Char *s, size_t n, const Location &loc)
{
  // One character other than white space refuses the whole run; empty data passes.
  for (size_t i = 0; i < n; i++)
    if (!isXmlS(s[i])) {
      leaveOut(loc);
      return 0;
    }
  return 1;
}

#ifdef SP_NAMESPACE
}
#endif
