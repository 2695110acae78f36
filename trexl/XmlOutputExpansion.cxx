// The bound on entity expansion: the parser expands every reference, so a
// small document of nested references can make it deliver gigabytes (in
// content or inside one attribute value). Counted as Expat does, at each
// reference: once 8 MiB have been expanded, at most `expansionFactor_`
// times what was read from storage, each storage object counted once.

#include "XmlOutputEventHandler.h"

#include "Fatal.h"
#include "XmlOutputMessages.h"

#include "Entity.h"
#include "InputSource.h"
#include "Location.h"
#include "MessageArg.h"

#include <climits>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static const unsigned long long expansionAllowance = 8ULL << 20;

// An internal entity's text is expanded at every reference, an external
// one's after its first reading too; the first reading is input.
void XmlOutputEventHandler::noteInputOpened(InputSource *in, const Entity *entity)
{
  if (!entity || expansionFactor_ == 0)
    return;
  const InternalEntity *internal = entity->asInternalEntity();
  const ExternalEntity *external = entity->asExternalEntity();
  if (internal)
    expanded_ += internal->string().size();
  else if (!external)
    return;
  else if (const StorageRead *read = storageRead_.lookup(entity->name()))
    expanded_ += read->size;
  else {
    storageReading_.insert(new Named(entity->name()));
    return;
  }
  if (expanded_ > expansionAllowance)
    checkExpansion(*entity, in->currentLocation());
}

void XmlOutputEventHandler::noteInputClosed(InputSource *in, const Entity *entity)
{
  if (!entity || expansionFactor_ == 0 || !entity->asExternalEntity())
    return;
  Named *reading = storageReading_.remove(entity->name());
  if (!reading)
    return;
  delete reading;
  StorageRead *read = new StorageRead(entity->name());
  read->size = in->currentLocation().index();
  input_ += read->size;
  storageRead_.insert(read);
}

// What has been read from storage: the storage objects read whole, and the
// position reached in those being read (the document among them).
unsigned long long XmlOutputEventHandler::inputRead(const Location &loc)
{
  unsigned long long read = input_;
  for (const Location *l = &loc; !l->origin().isNull(); l = &l->origin()->parent()) {
    const Entity *entity = l->origin()->entity();
    if (!entity || storageReading_.lookup(entity->name()))
      read += l->index();
  }
  return read;
}

void XmlOutputEventHandler::checkExpansion(const Entity &entity, const Location &loc)
{
  unsigned long long read = inputRead(loc);
  unsigned long long total = read + expanded_;
  if (total / expansionFactor_ <= read)
    return;
  app_->setNextLocation(loc);
  app_->message(XmlOutputMessages::expansionBound, StringMessageArg(entity.name()),
                NumberMessageArg((unsigned long)total), NumberMessageArg((unsigned long)read),
                NumberMessageArg(expansionFactor_));
  trexl::fatalExit();
}

#ifdef SP_NAMESPACE
}
#endif
