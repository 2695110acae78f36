/*
 * Keeps running counts as entity inputs open and close, and stops the run once references expand
 * to too much. Opening an internal entity adds its length to a total and to the count for one
 * value, which is checked first; the total, with what was read again, is then held against what
 * was read once. Opens and closes must come in nested pairs, since the state saved at an external
 * entity is restored at its close.
 */
#include "entities/ExpansionBound.h"
#include "entities/EntityMessages.h"

#include "core/Fatal.h"

#include "Entity.h"
#include "MessageArg.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static const unsigned long long expansionAllowance = 8ULL << 20;

// A zero factor also switches off the limit for one value.
ExpansionBound::ExpansionBound(unsigned long factor, unsigned long valueLimit,
                               const trexl::SourceFiles *sources, Messenger &mgr)
: mgr_(mgr), sources_(sources), factor_(factor), valueLimit_(factor ? valueLimit : 0),
  expanded_(0), sinceEvent_(0), internalDepth_(0)
{
}

// An internal entity's text is expanded at every reference; an external
// one's is read from storage, where the sources count a second reading of
// the same object as expansion.
void ExpansionBound::inputOpened(InputSource *in, const Entity *entity, bool inDtd)
{
  if (!entity || factor_ == 0)
    return;
  if (const InternalEntity *internal = entity->asInternalEntity())
    noteInternal(*entity, internal->string().size(), inDtd, in->currentLocation());
  else if (entity->asExternalEntity()) {
    // Depth restarts at 0, so that in the DTD the first internal reference inside the external
    // text counts as outermost.
    outer_.push_back(std::make_pair(internalDepth_, sinceEvent_));
    internalDepth_ = 0;
  }
  else
    return;
  unsigned long long reread = sources_ ? sources_->rereadBytes() : 0;
  if (expanded_ + reread <= expansionAllowance)
    return;
  // An external entity's text has no location before it is read: the
  // message points at the reference.
  const Location &loc = in->currentLocation();
  const Origin *origin = loc.origin().pointer();
  checkExpansion(*entity, entity->asExternalEntity() && origin ? origin->parent() : loc);
}

void ExpansionBound::inputClosed(const Entity *entity)
{
  // The same test as on opening, so that a close undoes only what an open recorded.
  if (!entity || factor_ == 0)
    return;
  if (entity->asInternalEntity()) {
    if (internalDepth_ > 0)
      internalDepth_--;
  }
  else if (entity->asExternalEntity() && !outer_.empty()) {
    internalDepth_ = outer_.back().first;
    sinceEvent_ = outer_.back().second;
    outer_.pop_back();
  }
}

void ExpansionBound::noteInternal(const Entity &entity, size_t size, bool inDtd,
                                  const Location &loc)
{
  expanded_ += size;
  // The depth is raised in either case, but only an outermost reference in the DTD restarts the
  // count; nested ones add to it.
  if (internalDepth_++ == 0 && inDtd)
    sinceEvent_ = 0;
  sinceEvent_ += size;
  if (valueLimit_ == 0 || sinceEvent_ <= valueLimit_)
    return;
  mgr_.setNextLocation(loc);
  mgr_.message(EntityMessages::valueExpansionBound, StringMessageArg(entity.name()),
               NumberMessageArg(valueLimit_));
  throw trexl::FatalError();
}

void ExpansionBound::checkExpansion(const Entity &entity, const Location &loc)
{
  unsigned long long read = sources_ ? sources_->distinctBytes() : 0;
  unsigned long long expanded = expanded_ + (sources_ ? sources_->rereadBytes() : 0);
  unsigned long long total = read + expanded;
  // Dividing avoids the overflow that multiplying `read` could cause. With factor 100 and 1000
  // read, a total of 100099 still passes and 100100 stops the run.
  if (total / factor_ <= read)
    return;
  mgr_.setNextLocation(loc);
  mgr_.message(EntityMessages::expansionBound, StringMessageArg(entity.name()),
               NumberMessageArg((unsigned long)total), NumberMessageArg((unsigned long)read),
               NumberMessageArg(factor_));
  throw trexl::FatalError();
}

#ifdef SP_NAMESPACE
}
#endif
