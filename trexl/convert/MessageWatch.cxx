#include "convert/MessageWatch.h"
#include "convert/ConvertMessages.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// The library's numbers: "reference to entity %1 for which no system
// identifier could be generated", and the entity manager's and storage
// managers' errors (formal system identifiers, files, descriptors, URLs).
const unsigned nonExistentEntityRef = 325;
const unsigned firstStorageMessage = 2000;
const unsigned lastStorageMessage = 2499;

const char dtdNotFound[] = "cannot generate system identifier for public text";

} // namespace

Boolean MessageWatch::notes(const Message &message, Boolean inDtd)
{
  const MessageType *type = message.type;
  if (!type || type->module() != &libModule)
    return 0;
  if (!dtdHintGiven_ && type->text()
      && strncmp(type->text(), dtdNotFound, sizeof(dtdNotFound) - 1) == 0) {
    dtdHintGiven_ = 1;
    mgr_.message(ConvertMessages::dtdNotFoundHint);
  }
  unsigned number = type->number();
  return inDtd && message.isError()
         && (number == nonExistentEntityRef
             || (number >= firstStorageMessage && number <= lastStorageMessage));
}

#ifdef SP_NAMESPACE
}
#endif
