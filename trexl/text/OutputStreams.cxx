#include "text/OutputStreams.h"
#include "text/TextMessages.h"

#include "core/Fatal.h"
#include "core/Utf8.h"
#include "text/XmlChars.h"
#include "MessageArg.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

CheckedOutputByteStream::CheckedOutputByteStream(int fd, const StringC &name,
                                                 Messenger *mgr, bool closeFd)
: fd_(fd), closeFd_(closeFd), failed_(false), name_(name), mgr_(mgr)
{
  ptr_ = buf_;
  end_ = buf_ + bufSize;
}

CheckedOutputByteStream::~CheckedOutputByteStream()
{
  if (closeFd_ && fd_ >= 0)
    ::close(fd_);
}

void CheckedOutputByteStream::close()
{
  flush();
  if (closeFd_ && fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
      fail(errno);
  }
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
  while (n > 0 && !failed_) {
    ssize_t written = write(fd_, p, n);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      fail(errno);
      return;
    }
    p += written;
    n -= size_t(written);
  }
}

void CheckedOutputByteStream::fail(int err)
{
  if (failed_)
    return;
  failed_ = true;
  const char *why = strerror(err);
  StringC reason;
  for (const char *p = why; *p; p++)
    reason += Char((unsigned char)*p);
  mgr_->message(TextMessages::cannotWriteOutput, StringMessageArg(name_),
                StringMessageArg(reason));
  if (std::uncaught_exceptions() == 0)
    throw trexl::FatalError();
}

void writeAllBytes(OutputByteStream &s, const char *p, size_t n)
{
  while (n > 0) {
    size_t room = s.getBufferSize();
    if (room == 0) {
      s.flush();
      room = s.getBufferSize();
      if (room == 0) {
        s.sputn(p, n);
        return;
      }
    }
    size_t k = n < room ? n : room;
    memcpy(s.getBufferPtr(), p, k);
    s.usedBuffer(k);
    p += k;
    n -= k;
  }
}

Utf8OutputCharStream::Utf8OutputCharStream(OutputByteStream *bytes, bool records)
: byteStream_(bytes), records_(records)
#ifdef __SSE2__
  , stops_(records ? unsigned(recordChar) : 0u, records)
#endif
{
  ptr_ = buf_;
  end_ = buf_ + bufSize;
}

Utf8OutputCharStream::~Utf8OutputCharStream()
{
}

void Utf8OutputCharStream::flush()
{
  encode(buf_, ptr_, 0);
  ptr_ = buf_;
  byteStream_->flush();
}

void Utf8OutputCharStream::flushBuf(Char c)
{
  encode(buf_, ptr_, 0);
  ptr_ = buf_;
  *ptr_++ = c;
}

void Utf8OutputCharStream::encodeBuffer()
{
  encode(buf_, ptr_, 0);
  ptr_ = buf_;
}

// Appends the UTF-8 form of `c` at `out` (a record end as a line feed, a
// line feed dropped, where records are translated), or returns false when
// `c` is not ordinary under `mask`.
static inline bool encodeChar(Char c, unsigned mask, unsigned stopMask, char *&out)
{
  if (c < 0x80) {
    if (!(xmlAsciiClasses.of[c] & stopMask))
      *out++ = char(c);
    else if (xmlAsciiClasses.of[c] & mask)
      return false;
    else if (c == 13)
      *out++ = '\n';
  }
  else if (mask && isNonXmlAbove127(c))
    return false;
  else
    out = putUtf8(c, out);
  return true;
}

#ifdef __SSE2__
Utf8OutputCharStream::StopBytes::StopBytes(unsigned stopMask, bool records)
: mask(stopMask), amp(byteUnless('&', stopMask)), lt(byteUnless('<', stopMask)),
  gt(byteUnless('>', stopMask)), quot(byteUnless('"', stopMask)),
  apos(byteUnless('\'', stopMask)), percent(byteUnless('%', stopMask)),
  // A record end is translated in the step unless the mask escapes it.
  records(records && !(xmlAsciiClasses.of[13] & stopMask & ~unsigned(recordChar)))
{
}

// `c` where the mask stops it, else 0xFF, which no ASCII byte equals.
__m128i Utf8OutputCharStream::StopBytes::byteUnless(char c, unsigned stopMask)
{
  return _mm_set1_epi8((xmlAsciiClasses.of[int(c)] & stopMask) ? c : char(0xFF));
}

// Packs 16 characters at `p` into bytes (a record end as a line feed where
// records are translated) and returns a bit per character that the step
// cannot write as its byte. The packing saturates: a character above ASCII
// becomes 0xFF, negative as a signed byte, and one too large for a signed
// 32-bit lane becomes 0; both then count as control characters.
static inline unsigned asciiStep(const Char *p, const Utf8OutputCharStream::StopBytes &stops,
                                 __m128i &bytes)
{
  const __m128i *v = reinterpret_cast<const __m128i *>(p);
  bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                           _mm_packs_epi32(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
  __m128i stop = _mm_or_si128(
    _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                 _mm_or_si128(_mm_cmpeq_epi8(bytes, stops.amp),
                              _mm_cmpeq_epi8(bytes, stops.lt))),
    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, stops.gt),
                              _mm_cmpeq_epi8(bytes, stops.quot)),
                 _mm_or_si128(_mm_cmpeq_epi8(bytes, stops.apos),
                              _mm_cmpeq_epi8(bytes, stops.percent))));
  if (stops.records) {
    __m128i re = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(13));
    stop = _mm_andnot_si128(re, stop);
    bytes = _mm_sub_epi8(bytes, _mm_and_si128(re, _mm_set1_epi8(13 - 10)));
  }
  return unsigned(_mm_movemask_epi8(stop));
}
#endif

// Encodes from `p` up to `end` or the first character that is not
// ordinary under `mask`, and returns where it stopped. With a mask of 0
// everything is ordinary here: the buffer holds what was put on purpose.
const Char *Utf8OutputCharStream::encode(const Char *p, const Char *end, unsigned mask)
{
  // One test on the common path: an ASCII character that needs nothing.
  const unsigned stopMask = mask | (records_ ? unsigned(recordChar) : 0u);
  while (p < end) {
    // Encode as many characters as surely fit, four bytes each at most.
    size_t room = byteStream_->getBufferSize() / 4;
    if (room == 0) {
      byteStream_->flush();
      room = byteStream_->getBufferSize() / 4;
      if (room == 0) {
        // A stream without buffer space takes one character at a time.
        char bytes[4];
        char *out = bytes;
        if (!encodeChar(*p, mask, stopMask, out))
          break;
        byteStream_->sputn(bytes, out - bytes);
        p++;
        continue;
      }
    }
    const Char *stop = size_t(end - p) < room ? end : p + room;
    char *const start = byteStream_->getBufferPtr();
    char *out = start;
#ifdef __SSE2__
    // Sixteen ASCII characters a step; the first that the step cannot
    // write is left to encodeChar.
    if (stop - p >= 16 && stops_.mask != stopMask)
      stops_ = StopBytes(stopMask, records_);
    while (stop - p >= 16) {
      __m128i bytes;
      unsigned special = asciiStep(p, stops_, bytes);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
      if (special == 0) {
        p += 16;
        out += 16;
        continue;
      }
      unsigned k = __builtin_ctz(special);
      p += k;
      out += k;
      if (!encodeChar(*p, mask, stopMask, out))
        break;
      p++;
    }
#endif
    for (; p < stop; p++)
      if (!encodeChar(*p, mask, stopMask, out))
        break;
    byteStream_->usedBuffer(out - start);
    if (p < stop)
      break;
  }
  return p;
}

#ifdef SP_NAMESPACE
}
#endif
