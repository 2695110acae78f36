// The DTD writers' messages: what XML cannot declare, and why a DTD file
// is not the document's, a vocabulary asked for that the DTD is not
// (numbers 105 to 107, 132, 142 to 144, 157 and 174 of the application
// module).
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
  static const MessageType1 notDtdFile;
  static const MessageType3 anotherDtd;
  static const MessageType3 otherFlags;
  static const MessageType3 ownDtdFile;
  static const MessageType0 notHtml;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdMessages_INCLUDED */
