/*
 * Gives each message its severity, module and number; the digit in its type is how many arguments
 * fill the placeholders, %1 first.
 */
#include "text/TextMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// A warning, not an error, since the rest of the text is still written without the character.
const MessageType1 TextMessages::charNotAllowed(
  MessageType::warning, &appModule, 116,
  "character number %1 is not allowed in XML; omitted");
const MessageType2 TextMessages::cannotWriteOutput(
  MessageType::error, &appModule, 117, "cannot write %1 (%2)");
const MessageType1 TextMessages::notXmlName(
  MessageType::error, &appModule, 139,
  "%1 is a name that XML cannot take (its SGML declaration allows more); no output is written");

#ifdef SP_NAMESPACE
}
#endif
