// The text writers' messages: characters XML cannot hold, failed writes,
// names XML cannot take (numbers 116, 117 and 139 of the application module).
#ifndef TextMessages_INCLUDED
#define TextMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

struct TextMessages {
  static const MessageType1 charNotAllowed;
  static const MessageType2 cannotWriteOutput;
  static const MessageType1 notXmlName;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TextMessages_INCLUDED */
