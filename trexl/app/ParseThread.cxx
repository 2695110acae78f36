#include "app/ParseThread.h"

#include "files/PendingFiles.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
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

// The parse, on its stack, with the alternate stack that the fault handler
// runs on; an exception it throws is kept for the caller.
void runParse(Job &job)
{
  stack_t alt;
  alt.ss_sp = job.memory;
  alt.ss_size = altStackSize;
  alt.ss_flags = 0;
  sigaltstack(&alt, 0);
  try {
    (*job.parse)();
  }
  catch (...) {
    job.error = std::current_exception();
  }
  alt.ss_flags = SS_DISABLE;
  sigaltstack(&alt, 0);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TREXL_PARSE_ON_A_THREAD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TREXL_PARSE_ON_A_THREAD 1
#endif
#endif

#ifdef TREXL_PARSE_ON_A_THREAD
// The sanitizers follow a thread's stack, not one switched to: there the
// parse runs on a thread of its own, with only it taking signals.
void *runJob(void *arg)
{
  Job &job = *static_cast<Job *>(arg);
  pthread_sigmask(SIG_SETMASK, &job.mask, 0);
  runParse(job);
  // The cleanup signals go to the waiting thread again.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, 0);
  return 0;
}

bool runOnStack(Job &job)
{
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0)
    return false;
  pthread_attr_setstack(&attr, job.memory + altStackSize + guardSize, ParseThread::stackSize);
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &job.mask);
  pthread_t thread;
  bool started = pthread_create(&thread, &attr, runJob, &job) == 0;
  if (started)
    pthread_join(thread, 0);
  pthread_sigmask(SIG_SETMASK, &job.mask, 0);
  pthread_attr_destroy(&attr);
  return started;
}
#else
// The same thread switches to the stack and back: no second thread to make
// (its system calls cost a small document some 3% of its time), and the
// parse allocates on the one arena.
Job *current = 0;
ucontext_t caller;

void trampoline()
{
  runParse(*current);
}

bool runOnStack(Job &job)
{
  ucontext_t context;
  if (getcontext(&context) != 0)
    return false;
  context.uc_stack.ss_sp = job.memory + altStackSize + guardSize;
  context.uc_stack.ss_size = ParseThread::stackSize;
  context.uc_link = &caller;
  makecontext(&context, trampoline, 0);
  current = &job;
  bool switched = swapcontext(&caller, &context) == 0;
  current = 0;
  return switched;
}
#endif

} // namespace

void ParseThread::run(const std::function<void()> &parse)
{
  size_t total = altStackSize + guardSize + stackSize;
  void *memory = mmap(0, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
  Job job;
  job.parse = &parse;
  job.memory = (char *)memory;
  // Without the memory, the parse runs here, as it always did.
  if (memory == MAP_FAILED || mprotect((char *)memory + altStackSize, guardSize, PROT_NONE) != 0) {
    if (memory != MAP_FAILED)
      munmap(memory, total);
    parse();
    return;
  }
  struct sigaction fault, oldFault;
  memset(&fault, 0, sizeof(fault));
  fault.sa_sigaction = onFault;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&fault.sa_mask);
  sigaction(SIGSEGV, &fault, &oldFault);
  bool ran = runOnStack(job);
  sigaction(SIGSEGV, &oldFault, 0);
  munmap(memory, total);
  if (!ran)
    parse();
  else if (job.error)
    std::rethrow_exception(job.error);
}

} // namespace trexl
