#include "convert/MessageWatch.h"
#include "convert/ConvertMessages.h"

#include "ExtendEntityManager.h"
#include "Location.h"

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

// "%1 declaration not allowed in instance".
const unsigned declarationInInstance = 55;

// Whether `loc` stands in another file than the first of the document
// entity's (trexl a.sgml b.sgml reads one document from both).
bool inLaterFile(const Location &loc)
{
  const Origin *origin = loc.origin().pointer();
  const InputSourceOrigin *input = origin ? origin->asInputSourceOrigin() : 0;
  const ExternalInfo *info = input ? input->externalInfo() : 0;
  if (!info || input->entity())
    return false;
  StorageObjectLocation here, first;
  return ExtendEntityManager::externalize(info, input->startOffset(loc.index()), here)
         && ExtendEntityManager::externalize(info, 0, first)
         && here.storageObjectSpec != first.storageObjectSpec;
}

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
  if (!documentsHintGiven_ && number == declarationInInstance && inLaterFile(message.loc)) {
    documentsHintGiven_ = 1;
    mgr_.message(ConvertMessages::severalDocuments);
  }
  return inDtd && message.isError()
         && (number == nonExistentEntityRef
             || (number >= firstStorageMessage && number <= lastStorageMessage));
}

#ifdef SP_NAMESPACE
}
#endif
