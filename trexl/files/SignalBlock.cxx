#include "files/SignalBlock.h"

#include <cstring>

namespace trexl {

void installCleanupHandler(void (*handler)(int))
{
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int sig : cleanupSignals)
    sigaddset(&action.sa_mask, sig);
  for (int sig : cleanupSignals) {
    struct sigaction old;
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(sig, 0, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    sigaction(sig, &action, 0);
  }
}

} // namespace trexl
