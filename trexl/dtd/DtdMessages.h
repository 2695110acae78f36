// The DTD writers' messages: what XML cannot declare (numbers 105 to 107,
// 131 and 132 of the application module).
#ifndef DtdMessages_INCLUDED
#define DtdMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

struct DtdMessages {
  static const MessageType1 externalDataNdata;
  static const MessageType1 notationAttributes;
  static const MessageType1 cannotConvertFsiToUrl;
  static const MessageType2 currentAttribute;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdMessages_INCLUDED */
