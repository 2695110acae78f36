/*
 * Collects bytes in a fixed buffer and passes them to the descriptor when the buffer fills, on a
 * flush and on destruction. Every path goes through one write loop, and an error there or in close
 * ends the process.
 */
#include "OutputFile.h"

#include "XmlOutputMessages.h"
#include "MessageArg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

CheckedOutputByteStream::CheckedOutputByteStream(int fd, const StringC &name,
                                                 Messenger *mgr, bool closeFd)
: fd_(fd), closeFd_(closeFd), name_(name), mgr_(mgr)
{
  ptr_ = buf_;
  end_ = buf_ + bufSize;
}

CheckedOutputByteStream::~CheckedOutputByteStream()
{
  flush();
  // An interrupted close is not taken as a failure: on Linux the descriptor is already released by
  // then.
  if (closeFd_ && close(fd_) != 0 && errno != EINTR)
    fail(errno);
}

void CheckedOutputByteStream::flush()
{
  writeOut(buf_, ptr_ - buf_);
  ptr_ = buf_;
}

void CheckedOutputByteStream::flushBuf(char c)
{
  flush();
  *ptr_++ = c;
}

void CheckedOutputByteStream::writeOut(const char *p, size_t n)
{
  while (n > 0) {
    // A write may take only part: if 4096 of 16384 bytes go out, the next turn offers the
    // remaining 12288.
    ssize_t written = write(fd_, p, n);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      fail(errno);
    }
    p += written;
    n -= size_t(written);
  }
}

void CheckedOutputByteStream::fail(int err)
{
  const char *why = strerror(err);
  StringC reason;
  for (const char *p = why; *p; p++)
    reason += Char((unsigned char)*p);
  mgr_->message(XmlOutputMessages::cannotWriteOutput, StringMessageArg(name_),
                StringMessageArg(reason));
  exit(1);
}

#ifdef SP_NAMESPACE
}
#endif
