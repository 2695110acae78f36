// Byte streams for the files and the standard output that trexl writes.
#ifndef OutputFile_INCLUDED
#define OutputFile_INCLUDED 1

#include "config.h"
#include "OutputByteStream.h"
#include "Message.h"
#include "StringC.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// A buffered byte stream on a file descriptor that never loses output
// silently: a write or close that fails reports "cannot write NAME (why)"
// through `mgr` and ends the process with exit status 1. (The library's
// FileOutputByteStream drops failed writes without a trace.)
class CheckedOutputByteStream : public OutputByteStream {
public:
  // Takes ownership of `fd` when `closeFd` is true.
  CheckedOutputByteStream(int fd, const StringC &name, Messenger *mgr,
                          bool closeFd = true);
  // Writes out the buffer and closes the descriptor; fatal on failure.
  ~CheckedOutputByteStream();
  void flush();
  void flushBuf(char);
private:
  CheckedOutputByteStream(const CheckedOutputByteStream &); // undefined
  void operator=(const CheckedOutputByteStream &);          // undefined
  void writeOut(const char *, size_t);
  void fail(int err);
  enum { bufSize = 16384 };
  char buf_[bufSize];
  int fd_;
  bool closeFd_;
  StringC name_;
  Messenger *mgr_;
};

// A byte stream that discards everything written to it.
class NullOutputByteStream : public OutputByteStream {
public:
  NullOutputByteStream() { }
  ~NullOutputByteStream() { }
  void flush() { }
  void flushBuf(char) { }
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not OutputFile_INCLUDED */
