#include "input/InputDecoders.h"
#include "input/InputMessages.h"

#include "core/Fatal.h"
#include "core/Utf8.h"
#include "text/IconvEncoder.h"

#include "MessageArg.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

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

const bool hostLittleEndian = []() {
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

// UTF-8 or Latin-1, deciding at the first non-ASCII byte unless told, and
// the forms of two and four bytes.
class DetectingDecoder : public ReportingDecoder {
public:
  DetectingDecoder(DetectingCodingSystem::Mode mode, DecodeReporter &reporter,
                   const std::shared_ptr<DecodeState> &state)
  : ReportingDecoder(reporter, state), given_(mode), mode_(mode)
  {
    if (state_)
      claimed();
  }
  void claimed();
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest);
private:
  typedef DetectingCodingSystem Coding;
  Decoder *fresh(const std::shared_ptr<DecodeState> &state) const
  {
    return new DetectingDecoder(given_, reporter_, state);
  }
  const unsigned char *byteOrderMark(const unsigned char *p, const unsigned char *end);
  void decodeFrom(Char *&out, const unsigned char *&p, const unsigned char *end,
                  const unsigned char *from);
  const unsigned char *decodeUtf8(Char *&out, const unsigned char *p,
                                  const unsigned char *end, const unsigned char *from);
  const unsigned char *decodeLatin1(Char *&out, const unsigned char *p,
                                    const unsigned char *end);
  const unsigned char *decodeUnits16(Char *&out, const unsigned char *p,
                                     const unsigned char *end, const unsigned char *from);
  const unsigned char *decodeUnits32(Char *&out, const unsigned char *p,
                                     const unsigned char *end, const unsigned char *from);
  void settleEnd(Char *&out, const unsigned char *&p, const unsigned char *end);
  Coding::Mode given_;
  Coding::Mode mode_;
  // For the forms of two and four bytes: whether the order is settled,
  // and which.
  bool orderSettled_ = false;
  bool bigEndian_ = false;
  long long decidedAt_ = -1;
  bool atStart_ = true;
};

void DetectingDecoder::claimed()
{
  static const char *const names[] = { "UTF-8", "UTF-8", "ISO-8859-1", "UTF-16", "UNICODE",
                                       "UCS-2", "UCS-4" };
  state_->encoding = names[given_];
  state_->handlesEnd = true;
}

size_t DetectingDecoder::decodeIn(Char *to, const char *fromChars, size_t n, const char **rest)
{
  const unsigned char *from = (const unsigned char *)fromChars;
  const unsigned char *end = from + n, *real = realEnd(from, end);
  const unsigned char *p = from;
  Char *out = to;
  if (atStart_) {
    const unsigned char *after = byteOrderMark(p, real);
    // Bytes that could begin a mark, at the end: they are text.
    if (!after && real < end)
      atStart_ = false;
    else if (!after) {
      *rest = fromChars;
      return 0;
    }
    else
      p = after;
  }
  decodeFrom(out, p, real, from);
  if (real < end)
    settleEnd(out, p, end);
  *rest = (const char *)p;
  return out - to;
}

// A byte order mark decides at once and is dropped; null while the bytes
// so far could still begin one.
const unsigned char *DetectingDecoder::byteOrderMark(const unsigned char *p,
                                                     const unsigned char *end)
{
  static const unsigned char utf8Mark[] = { 0xEF, 0xBB, 0xBF };
  size_t n = end - p;
  if (mode_ == Coding::detect || mode_ == Coding::utf8) {
    size_t k = 0;
    while (k < n && k < 3 && p[k] == utf8Mark[k])
      k++;
    if (k == 3) {
      atStart_ = false;
      mode_ = Coding::utf8;
      return p + 3;
    }
    if (k == n && n < 3)
      return 0;
  }
  size_t width = mode_ == Coding::ucs4 ? 4 : 2;
  bool mayMark = mode_ != Coding::utf8 && mode_ != Coding::latin1;
  if (mayMark && n >= 1 && (p[0] == 0xFE || p[0] == 0xFF || (width == 4 && p[0] == 0))) {
    if (n < width)
      return 0;
    bool big = width == 2 ? p[0] == 0xFE && p[1] == 0xFF
                          : p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF;
    bool little = width == 2 ? p[0] == 0xFF && p[1] == 0xFE
                             : p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0;
    if (big || little) {
      atStart_ = false;
      if (mode_ == Coding::detect) {
        mode_ = Coding::utf16;
        state_->encoding = "UTF-16";
      }
      orderSettled_ = true;
      bigEndian_ = big;
      return p + width;
    }
  }
  atStart_ = false;
  return p;
}

void DetectingDecoder::decodeFrom(Char *&out, const unsigned char *&p, const unsigned char *end,
                                  const unsigned char *from)
{
  for (;;) {
    switch (mode_) {
    case Coding::utf8:
      p = decodeUtf8(out, p, end, from);
      return;
    case Coding::latin1:
      p = decodeLatin1(out, p, end);
      return;
    case Coding::ucs4:
      p = decodeUnits32(out, p, end, from);
      return;
    case Coding::utf16:
    case Coding::unicode:
    case Coding::ucs2:
      p = decodeUnits16(out, p, end, from);
      return;
    case Coding::detect: {
      p = widenAscii(out, p, end);
      if (p == end)
        return;
      Char c;
      int length = utf8Sequence(p, end, c);
      if (length < 0)
        return;
      if (length > 0) {
        mode_ = Coding::utf8;
        decidedAt_ = (long long)(state_->offset + (p - from));
      }
      else {
        mode_ = Coding::latin1;
        state_->encoding = "ISO-8859-1";
      }
      break;
    }
    }
  }
}

// The storage object ended with `p` before its padding: bytes cut short
// are an error, but for the first non-ASCII byte, which is then Latin-1.
void DetectingDecoder::settleEnd(Char *&out, const unsigned char *&p, const unsigned char *end)
{
  const unsigned char *real = realEnd(p, end);
  if (p < real && mode_ == Coding::detect) {
    mode_ = Coding::latin1;
    state_->encoding = "ISO-8859-1";
    p = decodeLatin1(out, p, real);
  }
  if (p < real)
    reporter_.endsInside(*state_);
  p = end;
}

const unsigned char *DetectingDecoder::decodeUtf8(Char *&out, const unsigned char *p,
                                                  const unsigned char *end,
                                                  const unsigned char *from)
{
  while (p < end) {
    if (*p < 0x80) {
      p = widenAscii(out, p, end);
      continue;
    }
    Char c;
    int length = utf8Sequence(p, end, c);
    if (length < 0)
      break;
    if (length == 0) {
      size_t shown = 1;
      while (shown < 4 && p + shown < end && isContinuation(p[shown]))
        shown++;
      invalid(p, from, shown, decidedAt_);
    }
    *out++ = c;
    p += length;
  }
  return p;
}

const unsigned char *DetectingDecoder::decodeLatin1(Char *&out, const unsigned char *p,
                                                    const unsigned char *end)
{
  for (; p < end; p++) {
    if (*p >= 0x80 && *p < 0xA0 && !state_->hintGiven)
      reporter_.latin1Controls(*state_);
    *out++ = *p;
  }
  return p;
}

// Two-byte units, pairs of surrogates as one character; a lone surrogate
// is not valid. Without a mark, UTF-16 and UNICODE are read most
// significant byte first, UCS-2 in the host's order.
const unsigned char *DetectingDecoder::decodeUnits16(Char *&out, const unsigned char *p,
                                                     const unsigned char *end,
                                                     const unsigned char *from)
{
  if (!orderSettled_) {
    orderSettled_ = true;
    bigEndian_ = mode_ == Coding::ucs2 ? !hostLittleEndian : true;
  }
  bool big = bigEndian_;
  while (end - p >= 2) {
    Char unit = big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    if (unit < 0xD800 || unit > 0xDFFF) {
      *out++ = unit;
      p += 2;
      continue;
    }
    if (unit > 0xDBFF)
      invalid(p, from, 2);
    if (end - p < 4)
      break;
    Char low = big ? (p[2] << 8) | p[3] : (p[3] << 8) | p[2];
    if (low < 0xDC00 || low > 0xDFFF)
      invalid(p, from, 4);
    *out++ = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    p += 4;
  }
  return p;
}

// Four-byte units, in the host's order without a mark; what is no Unicode
// character is not valid.
const unsigned char *DetectingDecoder::decodeUnits32(Char *&out, const unsigned char *p,
                                                     const unsigned char *end,
                                                     const unsigned char *from)
{
  if (!orderSettled_) {
    orderSettled_ = true;
    bigEndian_ = !hostLittleEndian;
  }
  while (end - p >= 4) {
    Char c = bigEndian_ ? Char(p[0]) << 24 | Char(p[1]) << 16 | Char(p[2]) << 8 | p[3]
                        : Char(p[3]) << 24 | Char(p[2]) << 16 | Char(p[1]) << 8 | p[0];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      invalid(p, from, 4);
    *out++ = c;
    p += 4;
  }
  return p;
}

// iconv into UTF-32 in the host's order, which is what a Char is. One byte
// can give several characters (TSCII) and a character can wait for the
// next (a combining mark, CP1258): what the call has no room for waits
// here, and the end of the storage object writes out what iconv held.
class IconvDecoder : public ReportingDecoder {
public:
  IconvDecoder(const std::string &name, DecodeReporter &reporter,
               const std::shared_ptr<DecodeState> &state)
  : ReportingDecoder(reporter, state), name_(name),
    cd_(iconv_open(hostLittleEndian ? "UTF-32LE" : "UTF-32BE", name.c_str()))
  {
    if (state_)
      claimed();
  }
  ~IconvDecoder()
  {
    if (cd_ != (iconv_t)-1)
      iconv_close(cd_);
  }
  void claimed()
  {
    state_->encoding = name_;
    state_->handlesEnd = true;
    state_->holdsBack = true;
  }
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest);
private:
  Decoder *fresh(const std::shared_ptr<DecodeState> &state) const
  {
    return new IconvDecoder(name_, reporter_, state);
  }
  bool convert(const char *&in, size_t inLeft, const char *from);
  size_t sequenceLength(const char *p, size_t left) const;
  void flush();
  void emit(Char *&out, size_t &room, const char *unread, const char *end);
  std::string name_;
  iconv_t cd_;
  // Characters decoded but not yet handed on: [waiting_ + taken_, end).
  std::vector<Char> waiting_;
  size_t taken_ = 0;
  bool flushed_ = false;
};

size_t IconvDecoder::decodeIn(Char *to, const char *from, size_t n, const char **rest)
{
  const unsigned char *ufrom = (const unsigned char *)from;
  const char *end = from + n, *real = (const char *)realEnd(ufrom, ufrom + n), *in = from;
  Char *out = to;
  size_t room = n;
  emit(out, room, in, end);
  // Only as many bytes as there is room for characters, and only once
  // nothing waits, so that what waits stays small.
  bool cut = false;
  if (taken_ == waiting_.size() && in < real) {
    cut = convert(in, std::min<size_t>(real - in, room), from);
    emit(out, room, in, end);
  }
  if (real < end) {
    // The end of the storage object: bytes cut short are an error, what
    // iconv holds is written out, and the padding taken once nothing waits.
    if (cut)
      reporter_.endsInside(*state_);
    if (in == real && !flushed_ && taken_ == waiting_.size()) {
      flushed_ = true;
      flush();
      emit(out, room, in, end);
    }
    if (in == real && flushed_ && taken_ == waiting_.size())
      in = end;
    state_->waiting = in != end;
  }
  *rest = in;
  return out - to;
}

// Converts `inLeft` bytes at `in` into waiting_; true when the last of
// them begin a character that the next bytes complete.
bool IconvDecoder::convert(const char *&in, size_t inLeft, const char *from)
{
  waiting_.resize(8 * inLeft + 16);
  taken_ = 0;
  char *out = (char *)waiting_.data();
  size_t outLeft = waiting_.size() * sizeof(Char);
  char *input = const_cast<char *>(in);
  bool cut = false;
  if (iconv(cd_, &input, &inLeft, &out, &outLeft) == size_t(-1)) {
    if (errno == EILSEQ)
      invalid((const unsigned char *)input, (const unsigned char *)from,
              sequenceLength(input, inLeft));
    cut = errno == EINVAL;
  }
  in = input;
  waiting_.resize((Char *)out - waiting_.data());
  return cut;
}

// How many bytes at `p` make the sequence iconv refuses: the fewest that it
// refuses on their own (it takes fewer as the start of a character).
size_t IconvDecoder::sequenceLength(const char *p, size_t left) const
{
  iconv_t probe = iconv_open(hostLittleEndian ? "UTF-32LE" : "UTF-32BE", name_.c_str());
  size_t n = 1;
  for (size_t k = 1; k <= std::min<size_t>(left, 4) && probe != (iconv_t)-1; k++) {
    Char chars[8];
    char *in = const_cast<char *>(p), *out = (char *)chars;
    size_t inLeft = k, outLeft = sizeof(chars);
    iconv(probe, 0, 0, 0, 0);
    if (iconv(probe, &in, &inLeft, &out, &outLeft) == size_t(-1) && errno == EILSEQ) {
      n = k;
      break;
    }
  }
  if (probe != (iconv_t)-1)
    iconv_close(probe);
  return n;
}

// What iconv holds at the end (a character that waited for a combining
// mark), into waiting_.
void IconvDecoder::flush()
{
  waiting_.resize(16);
  taken_ = 0;
  char *out = (char *)waiting_.data();
  size_t outLeft = waiting_.size() * sizeof(Char);
  iconv(cd_, 0, 0, &out, &outLeft);
  waiting_.resize((Char *)out - waiting_.data());
}

// The library decodes in place: the characters go where the bytes were,
// and those not taken yet, [unread, end), come after them. A character is
// never written over them, however many one byte gives.
void IconvDecoder::emit(Char *&out, size_t &room, const char *unread, const char *end)
{
  size_t k = std::min(room, waiting_.size() - taken_);
  const char *at = (const char *)out;
  if (unread < end && unread >= at && unread < at + room * sizeof(Char))
    k = std::min<size_t>(k, (unread - at) / sizeof(Char));
  std::copy(waiting_.begin() + taken_, waiting_.begin() + taken_ + k, out);
  out += k;
  room -= k;
  taken_ += k;
}

// The library's decoder; its replacement character stands for bytes it
// could not decode where the encoding cannot hold that character.
class CheckedDecoder : public ReportingDecoder {
public:
  CheckedDecoder(Decoder *decoder, const std::string &name, bool canHoldReplacement,
                 DecodeReporter &reporter, std::function<Decoder *()> again)
  : ReportingDecoder(reporter, 0), decoder_(decoder), name_(name),
    canHoldReplacement_(canHoldReplacement), again_(again)
  {
  }
  ~CheckedDecoder() { delete decoder_; }
  void claimed() { state_->encoding = name_; }
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest)
  {
    size_t count = decoder_->decode(to, from, n, rest);
    if (!canHoldReplacement_)
      for (size_t i = 0; i < count; i++)
        if (to[i] == 0xFFFD)
          // Where in this piece is not known: its first bytes are named.
          invalid((const unsigned char *)from, (const unsigned char *)from, n < 4 ? n : 4);
    return count;
  }
  Boolean convertOffset(unsigned long &offset) const { return decoder_->convertOffset(offset); }
private:
  Decoder *fresh(const std::shared_ptr<DecodeState> &) const { return again_(); }
  Decoder *decoder_;
  std::string name_;
  bool canHoldReplacement_;
  std::function<Decoder *()> again_;
};

// XML's detection: a byte order mark, the first bytes of "<?xml" in a form
// of two bytes, or the encoding of an XML declaration; else UTF-8.
class XmlDecoder : public ReportingDecoder {
public:
  XmlDecoder(const XmlCodingSystem::Lookup &lookup, DecodeReporter &reporter,
             const std::shared_ptr<DecodeState> &state)
  : ReportingDecoder(reporter, state), lookup_(lookup)
  {
    if (state_)
      claimed();
  }
  void claimed() { state_->handlesEnd = true; }
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest)
  {
    if (!inner_) {
      const unsigned char *ufrom = (const unsigned char *)from, *real = realEnd(ufrom, ufrom + n);
      std::string name;
      if (!detect(ufrom, real - ufrom, real < ufrom + n, name)) {
        *rest = from;
        return 0;
      }
      inner_.reset(static_cast<ReportingDecoder *>(lookup_(name, state_)));
      if (!inner_)
        reporter_.unknownEncoding(*state_, name);
    }
    return inner_->decodeIn(to, from, n, rest);
  }
private:
  Decoder *fresh(const std::shared_ptr<DecodeState> &state) const
  {
    return new XmlDecoder(lookup_, reporter_, state);
  }
  bool detect(const unsigned char *p, size_t have, bool all, std::string &name) const;
  XmlCodingSystem::Lookup lookup_;
  std::unique_ptr<ReportingDecoder> inner_;
};

// The encoding XML's rules give the `have` bytes at `p` (`all` the storage
// object has), or false while too few are known.
bool XmlDecoder::detect(const unsigned char *p, size_t have, bool all, std::string &name) const
{
  static const size_t enough = 1024;
  if (!all && (have < 4 || (have < 5 && memcmp(p, "<?xml", have) == 0)))
    return false;
  name = "UTF-8";
  if (have >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)))
    name = "UTF-16";
  else if (have >= 4 && p[0] == 0 && p[1] == '<' && p[2] == 0 && p[3] == '?')
    name = "UTF-16";
  else if (have >= 4 && p[0] == '<' && p[1] == 0 && p[2] == '?' && p[3] == 0)
    name = "UTF-16LE";
  else if (have >= 5 && memcmp(p, "<?xml", 5) == 0) {
    const unsigned char *close = 0;
    for (size_t i = 5; i + 1 < have && i < enough && !close; i++)
      if (p[i] == '?' && p[i + 1] == '>')
        close = p + i;
    if (!close && !all && have < enough)
      return false;
    std::string decl(p, close ? close : p + std::min(have, enough));
    size_t at = decl.find("encoding");
    size_t quote = at == std::string::npos ? at : decl.find_first_of("\"'", at);
    size_t stop = quote == std::string::npos ? quote : decl.find(decl[quote], quote + 1);
    if (stop != std::string::npos)
      name = decl.substr(quote + 1, stop - quote - 1);
  }
  return true;
}

// The encoding named for every file but the catalogs, chosen once the
// storage object is known.
class DocumentDecoder : public Decoder {
public:
  DocumentDecoder(const InputCodingSystem *named, const InputCodingSystem *detecting,
                  DecodeReporter &reporter)
  : named_(named), detecting_(detecting), reporter_(reporter)
  {
  }
  size_t decode(Char *to, const char *from, size_t n, const char **rest)
  {
    if (!inner_) {
      const DecodeState *state = reporter_.peek(from);
      inner_.reset((state && state->catalog ? detecting_ : named_)->makeDecoder());
    }
    return inner_->decode(to, from, n, rest);
  }
  Boolean convertOffset(unsigned long &offset) const
  {
    return inner_ && inner_->convertOffset(offset);
  }
private:
  const InputCodingSystem *named_;
  const InputCodingSystem *detecting_;
  DecodeReporter &reporter_;
  std::unique_ptr<Decoder> inner_;
};

} // namespace

Decoder *DetectingCodingSystem::makeDecoder() const
{
  return new DetectingDecoder(mode_, reporter_, 0);
}

Decoder *DetectingCodingSystem::makeDecoderFor(const std::shared_ptr<DecodeState> &state) const
{
  return new DetectingDecoder(mode_, reporter_, state);
}

Decoder *IconvCodingSystem::makeDecoder() const
{
  return new IconvDecoder(name_, reporter_, 0);
}

Decoder *IconvCodingSystem::makeDecoderFor(const std::shared_ptr<DecodeState> &state) const
{
  return new IconvDecoder(name_, reporter_, state);
}

Encoder *IconvCodingSystem::makeEncoder() const
{
  return new IconvEncoder(name_);
}

bool IconvCodingSystem::known(const std::string &name)
{
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == (iconv_t)-1)
    return false;
  iconv_close(cd);
  return true;
}

Decoder *XmlCodingSystem::makeDecoder() const
{
  return new XmlDecoder(lookup_, reporter_, 0);
}

Decoder *CheckedCodingSystem::wrap(Decoder *decoder) const
{
  return new CheckedDecoder(decoder, name_, canHoldReplacement_, reporter_,
                            [this]() { return library_->makeDecoder(); });
}

Decoder *CheckedCodingSystem::makeDecoder() const
{
  return wrap(library_->makeDecoder());
}

Decoder *CheckedCodingSystem::makeDecoder(Boolean lsbFirst) const
{
  return wrap(library_->makeDecoder(lsbFirst));
}

Decoder *CheckedCodingSystem::makeDecoder(Boolean lsbFirst, Boolean lswFirst) const
{
  return wrap(library_->makeDecoder(lsbFirst, lswFirst));
}

Decoder *DocumentCodingSystem::makeDecoder() const
{
  return new DocumentDecoder(named_, detecting_, reporter_);
}

#ifdef SP_NAMESPACE
}
#endif
