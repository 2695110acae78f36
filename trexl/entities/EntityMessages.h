// The entity writers' messages: preserved entities and the expansion bound
// (numbers 109, 121 to 124, 127, 129, 147, 150 and 173 of the application module).
#ifndef EntityMessages_INCLUDED
#define EntityMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

struct EntityMessages {
  static const MessageType1 missingSystemId;
  static const MessageType1 entityEndsOthers;
  static const MessageType1 entityHoldsMore;
  static const MessageType1 entityConvertsDifferently;
  static const MessageType1 cannotReadBack;
  static const MessageType4 expansionBound;
  static const MessageType2 valueExpansionBound;
  static const MessageType1 sdataPlaceholders;
  static const MessageType1 sdataInDefaults;
  static const MessageType3 entitiesNotDocuments;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not EntityMessages_INCLUDED */
