// The parse, run on a stack of its own, large: the parser library recurses
// once per level of a model group's nesting (and of some other
// constructs), and a DTD of a few kilobytes can nest deeper than the usual
// 8 MiB of stack go. The same thread switches to the stack (a second
// thread's system calls cost a small document some 3% of its time); under
// the sanitizers, whose runtimes follow a thread's stack and not one
// switched to, a thread of its own runs it, and only it takes signals.
// Where even the large stack runs out, a guard turns the overflow into a
// message and the run's end (exit status 1, the pending outputs removed),
// never a signal.
//
// Owns the stack while the parse runs. Called by the application, once per
// parse.
#ifndef ParseThread_INCLUDED
#define ParseThread_INCLUDED 1

#include <cstddef>
#include <functional>

namespace trexl {

class ParseThread {
public:
  // The stack's size: some 200,000 levels of nesting at the library's
  // 600 bytes or so a level. Only what is used takes memory.
  static const size_t stackSize = size_t(128) << 20;

  // Runs `parse` on the stack and returns when it is done; an exception it
  // throws is raised here. Where the stack overflows, the pending files the
  // cleanup signal handler knows are removed and the process ends with
  // status 1 after a message.
  static void run(const std::function<void()> &parse);
};

} // namespace trexl

#endif /* not ParseThread_INCLUDED */
