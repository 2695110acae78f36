// The end of the process after a fatal condition.
#ifndef Fatal_INCLUDED
#define Fatal_INCLUDED 1

namespace trexl {

// Ends the process with exit status 1, without unwinding: called right
// after the message that says why. (The fuzzing harness links its own.)
[[noreturn]] void fatalExit();

} // namespace trexl

#endif /* not Fatal_INCLUDED */
