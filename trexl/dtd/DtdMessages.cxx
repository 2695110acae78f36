#include "dtd/DtdMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 DtdMessages::externalDataNdata(
  MessageType::warning, &appModule, 105,
  "external data entity %1 is CDATA or SDATA, but XML allows only NDATA");
const MessageType1 DtdMessages::notationAttributes(
  MessageType::warning, &appModule, 106,
  "attributes were defined for notation %1; not allowed in XML");
const MessageType1 DtdMessages::cannotConvertFsiToUrl(
  MessageType::warning, &appModule, 107,
  "cannot convert formal system identifier %1 to URL");
const MessageType2 DtdMessages::currentAttribute(
  MessageType::warning, &appModule, 132,
  "attribute %1 of element %2 is #CURRENT, which XML cannot say; declared #IMPLIED");

#ifdef SP_NAMESPACE
}
#endif
