// What the decoders of the input share: the base that reports bytes not
// valid in the encoding in force (and ends the run), and the widening of
// ASCII bytes, the decoders' hot path. See InputDecoders.h for the coding
// systems; each decoder family has a file of its own.
#ifndef ReportingDecoder_INCLUDED
#define ReportingDecoder_INCLUDED 1

#include "config.h"
#include "CodingSystem.h"
#include "core/Fatal.h"
#include "input/DecodeReporter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

inline bool isContinuation(unsigned char b)
{
  return (b & 0xC0) == 0x80;
}

// Copies the ASCII bytes from `p` on as characters, sixteen at a time
// where it can; returns where the first other byte (or `end`) is. Most
// text is ASCII: this is the decoder's hot path.
inline const unsigned char *widenAscii(Char *&out, const unsigned char *p,
                                       const unsigned char *end)
{
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i bytes = _mm_loadu_si128((const __m128i *)p);
    if (_mm_movemask_epi8(bytes))
      break;
    __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128((__m128i *)(out + 4), _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128((__m128i *)(out + 8), _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128((__m128i *)(out + 12), _mm_unpackhi_epi16(high, zero));
    p += 16;
    out += 16;
  }
#else
  while (end - p >= 8) {
    uint64_t word;
    memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL)
      break;
    for (int i = 0; i < 8; i++)
      out[i] = p[i];
    p += 8;
    out += 8;
  }
#endif
  while (p < end && *p < 0x80)
    *out++ = *p++;
  return p;
}

inline const bool hostLittleEndian = []() {
  const unsigned one = 1;
  return *(const char *)&one == 1;
}();

// A decoder of one storage object. Bytes that are not valid end the run:
// the parser library calls decode(), so that is reported and recorded where
// the library called in, and everything after is taken as read and gives
// nothing. The state is the storage object's, found by the bytes of the
// first call unless it is given.
class ReportingDecoder : public Decoder {
public:
  ReportingDecoder(DecodeReporter &reporter, const std::shared_ptr<DecodeState> &state)
  : state_(state), reporter_(reporter)
  {
  }
  size_t decode(Char *to, const char *from, size_t n, const char **rest) final
  {
    if (!state_) {
      state_ = reporter_.claim(from);
      claimed();
    }
    if (!state_->failed) {
      try {
        size_t count = decodeIn(to, from, n, rest);
        state_->offset += *rest - from;
        state_->pending = from + n - *rest;
        return count;
      }
      catch (const trexl::FatalError &) {
        reporter_.stopped(*state_);
      }
    }
    *rest = from + n;
    return 0;
  }
  // Decodes, for a decoder that decodes through this one (the state's
  // counts are the caller's to keep).
  virtual size_t decodeIn(Char *to, const char *from, size_t n, const char **rest) = 0;
  // What the state says the decoder is, once it is known.
  virtual void claimed() = 0;

protected:
  // Where this call's bytes reach the end of the storage object (its
  // padding begins), else `end`.
  const unsigned char *realEnd(const unsigned char *from, const unsigned char *end) const
  {
    if (state_->end < 0)
      return end;
    long long at = state_->end - (long long)state_->offset;
    return at <= 0 ? from : at >= end - from ? end : from + at;
  }
  // A decoder like this one, undecided, for counting lines again.
  virtual Decoder *fresh(const std::shared_ptr<DecodeState> &state) const = 0;
  [[noreturn]] void invalid(const unsigned char *p, const unsigned char *from, size_t n,
                            long long decidedAt = -1)
  {
    reporter_.invalidBytes(*state_, state_->offset + (p - from), p, n, decidedAt,
                           [this](const std::shared_ptr<DecodeState> &state) {
                             return fresh(state);
                           });
  }
  std::shared_ptr<DecodeState> state_;
  DecodeReporter &reporter_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ReportingDecoder_INCLUDED */
