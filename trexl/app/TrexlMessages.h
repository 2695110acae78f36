// The application's messages: options, help and usage errors (numbers 0
// to 23, 29 to 36, 146, 151, 152, 169 and 172 of the application module).
#ifndef TrexlMessages_INCLUDED
#define TrexlMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Groups the messages as static constants, so they are used without an object. Each declaration
// must have the same class as its definition, and the digit in MessageType0, 1 or 2 is the number
// of arguments a caller passes to message() after it.
struct TrexlMessages {
  static const MessageType1 unknownOutputOption;
  static const MessageType1 xHelp;
  static const MessageType1 info1;
  static const MessageType1 info2;
  static const MessageType1 info3;
  // A fragment is not reported by itself: registerOption takes it as the name of an option's
  // argument, next to the help text.
  static const MessageFragment option;
  static const MessageType1 programVersion;
  static const MessageFragment directoryArg;
  static const MessageFragment sysidArg;
  static const MessageFragment fileArg;
  static const MessageType1 dHelp;
  static const MessageType1 lHelp;
  static const MessageType1 sHelp;
  static const MessageType2 cannotReadSdataChars;
  static const MessageFragment pubidArg;
  static const MessageType1 pHelp;
  static const MessageType0 publicIdWithoutSystemId;
  static const MessageType1 badPublicId;
  static const MessageType1 badSystemId;
  static const MessageFragment factorArg;
  static const MessageType1 oHelp;
  static const MessageType1 mHelp;
  static const MessageType1 badExpansionFactor;
  static const MessageType0 standardOutputClosed;
  static const MessageFragment encodingArg;
  static const MessageType1 iHelp;
  static const MessageType1 tHelp;
  // Chosen over unknownOutputOption when nearestOutputFlag finds a similar keyword.
  static const MessageType2 unknownOutputOptionNear;
  static const MessageType1 errorLimitReached;
  static const MessageType0 documentNotConverted;
  // A warning, as are layoutWithoutDtd and xincludeWithoutPreserving: none of them sets the usage
  // error, so the document is still converted.
  static const MessageType0 defaultsNotSupplied;
  static const MessageType0 layoutWithoutDtd;
  static const MessageType0 xmlOutputEncoding;
  static const MessageType0 xincludeWithoutPreserving;
  static const MessageType2 ambiguousOption;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TrexlMessages_INCLUDED */
