#include "ExpansionBound.h"

#include "Fatal.h"
#include "XmlOutputMessages.h"

#include "Entity.h"
#include "MessageArg.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static const unsigned long long expansionAllowance = 8ULL << 20;

ExpansionBound::ExpansionBound(unsigned long factor, Messenger &mgr)
: mgr_(mgr), factor_(factor), expanded_(0), input_(0)
{
}

// An internal entity's text is expanded at every reference, an external
// one's after its first reading too; the first reading is input.
void ExpansionBound::inputOpened(InputSource *in, const Entity *entity)
{
  if (!entity || factor_ == 0)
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

void ExpansionBound::inputClosed(InputSource *in, const Entity *entity)
{
  if (!entity || factor_ == 0 || !entity->asExternalEntity())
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
unsigned long long ExpansionBound::inputRead(const Location &loc)
{
  unsigned long long read = input_;
  for (const Location *l = &loc; !l->origin().isNull(); l = &l->origin()->parent()) {
    const Entity *entity = l->origin()->entity();
    if (!entity || storageReading_.lookup(entity->name()))
      read += l->index();
  }
  return read;
}

void ExpansionBound::checkExpansion(const Entity &entity, const Location &loc)
{
  unsigned long long read = inputRead(loc);
  unsigned long long total = read + expanded_;
  if (total / factor_ <= read)
    return;
  mgr_.setNextLocation(loc);
  mgr_.message(XmlOutputMessages::expansionBound, StringMessageArg(entity.name()),
               NumberMessageArg((unsigned long)total), NumberMessageArg((unsigned long)read),
               NumberMessageArg(factor_));
  trexl::fatalExit();
}

#ifdef SP_NAMESPACE
}
#endif
