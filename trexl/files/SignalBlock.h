// The signals that end a run and remove its pending outputs (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ), and a scope in which they
// wait: what the cleanup handler reads is changed only there; and the
// handler's installation.
#ifndef SignalBlock_INCLUDED
#define SignalBlock_INCLUDED 1

#include <csignal>
#include <pthread.h>

namespace trexl {

const int cleanupSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ };

class SignalBlock {
public:
  SignalBlock()
  {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleanupSignals)
      sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, 0); }
private:
  sigset_t old_;
};

// Makes `handler` take each of the cleanup signals (each blocked while it
// runs), but one ignored by whoever started the process.
void installCleanupHandler(void (*handler)(int));

} // namespace trexl

#endif /* not SignalBlock_INCLUDED */
