// The end of the process after a fatal condition.
#ifndef Fatal_INCLUDED
#define Fatal_INCLUDED 1

namespace trexl {

// The exit statuses (the manual page lists them): the library's own
// result, 0 or 1, or this one after a condition that ends the run.
const int fatalExitStatus = 1;
// An option that cannot be carried out: nothing was read or written.
const int usageExitStatus = 2;

// Removes the run's temporary files and ends the process with
// fatalExitStatus, without unwinding: called right after the message that
// says why. (The fuzzing harness links its own.)
[[noreturn]] void fatalExit();

} // namespace trexl

#endif /* not Fatal_INCLUDED */
