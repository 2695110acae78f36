// The end of a run after a fatal condition, and the exit statuses.
#ifndef Fatal_INCLUDED
#define Fatal_INCLUDED 1

namespace trexl {

// The exit statuses (the manual page lists them): the library's own
// result, 0 or 1, or fatalExitStatus after a condition that ends the run,
// or usageExitStatus for an option that cannot be carried out.
const int fatalExitStatus = 1;
const int usageExitStatus = 2;

// A condition that ends the run, thrown right after the message that says
// why. The application catches it, removes the run's pending outputs and
// ends with fatalExitStatus; nothing the run wrote replaces a file.
struct FatalError {
};

// A fatal condition met where the parser library called the run's code
// (an event, a decoder, a storage object): the library's frames are not
// written for exceptions, so it is caught there, recorded here and the
// parse cancelled; the application raises it again once the parse is over.
class FatalLatch {
public:
  void set() { set_ = true; }
  bool isSet() const { return set_; }
  // Raises the recorded condition, in the run's own frames.
  void raise() const
  {
    if (set_)
      throw FatalError();
  }
private:
  bool set_ = false;
};

} // namespace trexl

#endif /* not Fatal_INCLUDED */
