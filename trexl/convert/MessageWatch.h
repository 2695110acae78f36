// What the parser's own messages tell the run: the first sign of a DTD
// that no catalog finds (a hint follows it, once), a declaration at the
// start of the second file named, which was meant as a document of its
// own (a hint too), and a DTD that could not be read whole (its external subset, or an external parameter entity
// the parser reads), after which no output may replace a good one.
//
// Owns whether the hints were given. Called by the handler for every message
// of the parser, after it was reported.
#ifndef MessageWatch_INCLUDED
#define MessageWatch_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class MessageWatch {
public:
  explicit MessageWatch(Messenger &mgr) : mgr_(mgr), dtdHintGiven_(0), documentsHintGiven_(0) {}
  // Gives the hint where `message` is the first sign of a missing DTD, or
  // of several documents read as one.
  // Returns whether it says that what the DTD (`inDtd`) reads could
  // not be read: an entity without a system identifier, or a storage
  // object that could not be found, opened or read.
  Boolean notes(const Message &message, Boolean inDtd);

private:
  Messenger &mgr_;
  Boolean dtdHintGiven_;
  Boolean documentsHintGiven_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not MessageWatch_INCLUDED */
