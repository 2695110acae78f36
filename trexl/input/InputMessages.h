// The input's messages: encodings, and bytes that are not valid in them
// (numbers 24 to 28, 31 and 32 of the application module).
#ifndef InputMessages_INCLUDED
#define InputMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

struct InputMessages {
  static const MessageType5 invalidInputBytes;
  static const MessageType4 invalidStreamBytes;
  static const MessageType5 notUtf8AsDetected;
  static const MessageType4 notUtf8AsDetectedInStream;
  static const MessageType1 latin1Controls;
  static const MessageType2 inputEndsInCharacter;
  static const MessageType2 unknownInputEncoding;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not InputMessages_INCLUDED */
