// A fatal condition: its one message, then the end of the run.
#ifndef FatalMessage_INCLUDED
#define FatalMessage_INCLUDED 1

#include "config.h"
#include "core/Fatal.h"
#include "Location.h"
#include "Message.h"
#include "MessageArg.h"
#include "StringC.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

[[noreturn]] inline void fatal(Messenger &mgr, const MessageType1 &msg, const StringC &arg)
{
  mgr.message(msg, StringMessageArg(arg));
  throw trexl::FatalError();
}

[[noreturn]] inline void fatal(Messenger &mgr, const MessageType1 &msg, const StringC &arg,
                               const Location &loc)
{
  mgr.setNextLocation(loc);
  fatal(mgr, msg, arg);
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not FatalMessage_INCLUDED */
