#include "convert/ConvertMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 ConvertMessages::externalDataEntityReference(
  MessageType::error, &appModule, 101,
  "reference to external data entity %1 not allowed in XML");
const MessageType0 ConvertMessages::piQuestionLt(
  MessageType::warning, &appModule, 103,
  "processing instruction containing \"?>\" not allowed in XML");
const MessageType0 ConvertMessages::piNoName(
  MessageType::warning, &appModule, 104,
  "XML requires processing instructions to start with a name");
const MessageType1 ConvertMessages::unexpectedEntityType(
  MessageType::warning, &appModule, 110,
  "unexpected entity type for entity named %1");
const MessageType1 ConvertMessages::subdocNestingTooDeep(
  MessageType::error, &appModule, 118,
  "subdocument entity %1 nested too deeply (does it refer to itself?)");
const MessageType0 ConvertMessages::dtdNotFoundHint(
  MessageType::info, &appModule, 119,
  "public identifiers are found through catalogs: name one with -c CATALOG "
  "or the SGML_CATALOG_FILES environment variable, or a directory to search "
  "with -D DIRECTORY");
const MessageType1 ConvertMessages::linkFeatures(
  MessageType::warning, &appModule, 133,
  "the link process %1 has no XML equivalent; the converted DTD leaves it out");

#ifdef SP_NAMESPACE
}
#endif
