#include "app/ParseThread.h"

#include "files/PendingFiles.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace trexl {

namespace {

// The thread's memory, lowest first: the stack its signal handler runs on,
// a guard that no access may touch, and the stack the parse grows down
// into the guard on. The handler finds the guard next to its own stack.
const size_t altStackSize = 256 << 10;
const size_t guardSize = 256 << 10;

const char overflowMessage[] =
  "trexl:E: the parse ran out of stack: the document's groups or entities nest deeper "
  "than about 200,000 levels; no output file is replaced\n";

void onFault(int sig, siginfo_t *info, void *)
{
  stack_t alt;
  const char *fault = (const char *)info->si_addr;
  if (sigaltstack(0, &alt) == 0 && alt.ss_sp) {
    const char *guard = (const char *)alt.ss_sp + altStackSize;
    if (fault >= guard && fault < guard + guardSize) {
      ssize_t written = write(2, overflowMessage, sizeof(overflowMessage) - 1);
      (void)written;
      PendingFiles::removeForSignal();
      // The process's end as _exit() would make it, without the
      // sanitizers' bookkeeping for a function that does not return.
      syscall(SYS_exit_group, 1);
    }
  }
  // Not the stack: the fault it is.
  signal(sig, SIG_DFL);
  raise(sig);
}

struct Job {
  const std::function<void()> *parse;
  char *memory;
  sigset_t mask;
  std::exception_ptr error;
};

void *runJob(void *arg)
{
  Job &job = *static_cast<Job *>(arg);
  stack_t alt;
  alt.ss_sp = job.memory;
  alt.ss_size = altStackSize;
  alt.ss_flags = 0;
  sigaltstack(&alt, 0);
  pthread_sigmask(SIG_SETMASK, &job.mask, 0);
  try {
    (*job.parse)();
  }
  catch (...) {
    job.error = std::current_exception();
  }
  // The cleanup signals go to the waiting thread again.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, 0);
  alt.ss_flags = SS_DISABLE;
  sigaltstack(&alt, 0);
  return 0;
}

} // namespace

void ParseThread::run(const std::function<void()> &parse)
{
  size_t total = altStackSize + guardSize + stackSize;
  void *memory = mmap(0, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
  pthread_attr_t attr;
  pthread_t thread;
  Job job;
  job.parse = &parse;
  job.memory = (char *)memory;
  // Without the memory or a thread, the parse runs here, as it always did.
  if (memory == MAP_FAILED || mprotect((char *)memory + altStackSize, guardSize, PROT_NONE) != 0
      || pthread_attr_init(&attr) != 0) {
    if (memory != MAP_FAILED)
      munmap(memory, total);
    parse();
    return;
  }
  pthread_attr_setstack(&attr, (char *)memory + altStackSize + guardSize, stackSize);
  // The parse allocates on the main arena: a second one grows a heap of
  // its own (a system call a few pages) and frees through a lookup, and
  // only one thread runs at a time.
  mallopt(M_ARENA_MAX, 1);
  struct sigaction fault, oldFault;
  memset(&fault, 0, sizeof(fault));
  fault.sa_sigaction = onFault;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&fault.sa_mask);
  sigaction(SIGSEGV, &fault, &oldFault);
  // Only the parse thread takes signals while it runs.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &job.mask);
  bool started = pthread_create(&thread, &attr, runJob, &job) == 0;
  if (started)
    pthread_join(thread, 0);
  pthread_sigmask(SIG_SETMASK, &job.mask, 0);
  sigaction(SIGSEGV, &oldFault, 0);
  pthread_attr_destroy(&attr);
  munmap(memory, total);
  if (!started)
    parse();
  else if (job.error)
    std::rethrow_exception(job.error);
}

} // namespace trexl
