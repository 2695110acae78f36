// Byte streams for the files and the standard output that trexl writes.
#ifndef OutputStreams_INCLUDED
#define OutputStreams_INCLUDED 1

#include "config.h"
#include "OutputByteStream.h"
#include "OutputCharStream.h"
#include "Message.h"
#include "StringC.h"

#include <cstring>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// A buffered byte stream on a file descriptor that never loses output
// silently: a write or close that fails reports "cannot write NAME (why)"
// through `mgr` and is a fatal condition (trexl::FatalError). (The
// library's FileOutputByteStream drops failed writes without a trace.)
class CheckedOutputByteStream : public OutputByteStream {
public:
  // Takes ownership of `fd` when `closeFd` is true.
  CheckedOutputByteStream(int fd, const StringC &name, Messenger *mgr,
                          bool closeFd = true);
  // Closes the descriptor without writing what is left: close() ends a
  // file that is to be complete.
  ~CheckedOutputByteStream();
  // Writes out the buffer and closes the descriptor (when owned).
  void close();
  void flush() override;
  void flushBuf(char) override;
private:
  CheckedOutputByteStream(const CheckedOutputByteStream &); // undefined
  void operator=(const CheckedOutputByteStream &);          // undefined
  void writeOut(const char *, size_t);
  // Reports the failure once; raises it unless the run is already
  // unwinding from another (a destructor is writing out), and drops what
  // is written from then on.
  void fail(int err);
  enum { bufSize = 16384 };
  char buf_[bufSize];
  int fd_;
  bool closeFd_;
  bool failed_;
  StringC name_;
  Messenger *mgr_;
};

// A character stream that encodes UTF-8 straight into the buffer of a
// byte stream, for the outputs in the default encoding: one pass instead
// of the library's record stream, encoder stream and encoder. With
// `records`, a record end (13) becomes a line feed and a line feed of its
// own (10) is dropped, as the library's record stream does. UTF-8 carries
// every code point, so there is no escaper. The byte stream is not owned;
// one with buffer space is written straight into.
class Utf8OutputCharStream final : public OutputCharStream {
public:
  Utf8OutputCharStream(OutputByteStream *bytes, bool records);
  // Writes nothing: flush() first.
  ~Utf8OutputCharStream();
  void flush() override;
  // Writes the leading characters of `s` that are ordinary under `mask`
  // (see XmlChars.h; with 0, all but those XML cannot hold), without going
  // through the character buffer. Returns how many it wrote.
  size_t writeOrdinary(const Char *s, size_t n, unsigned mask)
  {
    if (ptr_ != buf_)
      encodeBuffer();
    return encode(s, s + n, mask) - s;
  }
  bool translatesRecords() const { return records_; }
  // Writes `n` bytes that are UTF-8 already (after the characters put
  // before them).
  void writeBytes(const char *s, size_t n)
  {
    if (ptr_ != buf_)
      encodeBuffer();
    if (byteStream_->getBufferSize() < n) {
      byteStream_->sputn(s, n);
      return;
    }
    char *to = byteStream_->getBufferPtr();
    // Markup is short: fixed-size overlapping moves rather than a call.
    if (n > 16)
      memcpy(to, s, n);
    else if (n >= 8) {
      memcpy(to, s, 8);
      memcpy(to + n - 8, s + n - 8, 8);
    }
    else if (n >= 4) {
      memcpy(to, s, 4);
      memcpy(to + n - 4, s + n - 4, 4);
    }
    else
      for (size_t i = 0; i < n; i++)
        to[i] = s[i];
    byteStream_->usedBuffer(n);
  }
  void writeBytes(const std::string &s) { writeBytes(s.data(), s.size()); }
#ifdef __SSE2__
  // The bytes that stop the encoder's 16-character step under a mask.
  struct StopBytes {
    StopBytes(unsigned stopMask, bool records);
    static __m128i byteUnless(char c, unsigned stopMask);
    unsigned mask;
    __m128i amp, lt, gt, quot, apos, percent;
    // Whether the step writes a record end as a line feed.
    bool records;
  };
#endif
private:
  Utf8OutputCharStream(const Utf8OutputCharStream &); // undefined
  void operator=(const Utf8OutputCharStream &);       // undefined
  void flushBuf(Char) override;
  void encodeBuffer();
  const Char *encode(const Char *p, const Char *end, unsigned mask);
  enum { bufSize = 1024 };
  Char buf_[bufSize];
  OutputByteStream *byteStream_;
  bool records_;
#ifdef __SSE2__
  // Those of the last mask encoded with.
  StopBytes stops_;
#endif
};

// Writes `n` bytes to `s` a buffer at a time (the library's sputn takes
// them one by one).
void writeAllBytes(OutputByteStream &s, const char *p, size_t n);

// A byte stream that discards everything written to it. It has a buffer,
// so that encoders can write into it as into any other.
class NullOutputByteStream : public OutputByteStream {
public:
  NullOutputByteStream() { reset(); }
  ~NullOutputByteStream() { }
  void flush() override { reset(); }
  void flushBuf(char) override { reset(); }
private:
  void reset() { ptr_ = buf_; end_ = buf_ + sizeof(buf_); }
  char buf_[256];
};

// A byte stream that keeps what is written to it in memory.
class MemoryOutputByteStream : public OutputByteStream {
public:
  MemoryOutputByteStream() { reset(); }
  ~MemoryOutputByteStream() { }
  void flush() override
  {
    bytes_.append(buf_, ptr_ - buf_);
    reset();
  }
  void flushBuf(char c) override
  {
    flush();
    *ptr_++ = c;
  }
  // Everything written, once flushed.
  std::string &bytes() { return bytes_; }
private:
  void reset() { ptr_ = buf_; end_ = buf_ + sizeof(buf_); }
  char buf_[4096];
  std::string bytes_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not OutputStreams_INCLUDED */
