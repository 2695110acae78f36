#include "text/TextMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 TextMessages::charNotAllowed(
  MessageType::warning, &appModule, 116,
  "character number %1 is not allowed in XML; omitted");
const MessageType2 TextMessages::cannotWriteOutput(
  MessageType::error, &appModule, 117, "cannot write %1 (%2)");

#ifdef SP_NAMESPACE
}
#endif
