// A messenger that passes every message on, or, while quiet, none: the
// DTD's external subset converted by itself, for the file of -t, says
// nothing that the document's own conversion does not say.
//
// Owns nothing; the messenger it passes to is its owner's.
#ifndef QuietMessenger_INCLUDED
#define QuietMessenger_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class QuietMessenger : public ForwardingMessenger {
public:
  explicit QuietMessenger(Messenger &to) : ForwardingMessenger(to) { }
  void dispatchMessage(const Message &message) override
  {
    if (!quiet_)
      ForwardingMessenger::dispatchMessage(message);
  }
  void dispatchMessage(Message &message) override
  {
    if (!quiet_)
      ForwardingMessenger::dispatchMessage(message);
  }
  bool quiet() const { return quiet_; }
  void setQuiet(bool quiet) { quiet_ = quiet; }

private:
  bool quiet_ = false;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not QuietMessenger_INCLUDED */
