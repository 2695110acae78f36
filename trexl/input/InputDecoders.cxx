#include "input/InputDecoders.h"
#include "input/InputMessages.h"

#include "core/Fatal.h"
#include "core/Utf8.h"
#include "files/Paths.h"
#include "text/IconvEncoder.h"

#include "MessageArg.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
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

// A decoder of one storage object. Bytes that are not valid end the run:
// the parser library calls decode(), so that is reported and recorded where
// the library called in, and everything after is taken as read and gives
// nothing.
class ReportingDecoder : public Decoder {
public:
  ReportingDecoder(DecodeReporter &reporter, unsigned minBytesPerChar = 1)
  : Decoder(minBytesPerChar), state_(reporter.takeNext()), reporter_(reporter)
  {
  }
  size_t decode(Char *to, const char *from, size_t n, const char **rest) final
  {
    if (!state_->failed) {
      try {
        return decodeValid(to, from, n, rest);
      }
      catch (const trexl::FatalError &) {
        reporter_.stopped(*state_);
      }
    }
    *rest = from + n;
    return 0;
  }
protected:
  // decode(), for a storage object that has gone well so far.
  virtual size_t decodeValid(Char *to, const char *from, size_t n, const char **rest) = 0;
  std::shared_ptr<DecodeState> state_;
  DecodeReporter &reporter_;
};

// Reads UTF-8 or Latin-1, deciding at the first non-ASCII byte unless told.
class DetectingDecoder : public ReportingDecoder {
public:
  DetectingDecoder(DetectingCodingSystem::Mode mode, DecodeReporter &reporter)
  : ReportingDecoder(reporter), mode_(mode), decidedAt_(-1), atStart_(true)
  {
    if (mode == DetectingCodingSystem::latin1)
      state_->encoding = "ISO-8859-1";
    else if (mode == DetectingCodingSystem::utf16)
      state_->encoding = "UTF-16";
  }
  size_t decodeValid(Char *to, const char *from, size_t n, const char **rest);
private:
  enum { utf16be = 10, utf16le };
  const unsigned char *byteOrderMark(const unsigned char *p, const unsigned char *end);
  const unsigned char *decodeUtf8(Char *&out, const unsigned char *p,
                                  const unsigned char *end, const unsigned char *from);
  const unsigned char *decodeLatin1(Char *&out, const unsigned char *p,
                                    const unsigned char *end);
  const unsigned char *decodeUtf16(Char *&out, const unsigned char *p,
                                   const unsigned char *end, const unsigned char *from);
  [[noreturn]] void invalid(const unsigned char *p, const unsigned char *from, size_t n,
                            const char *encoding);
  int mode_;
  long long decidedAt_;
  bool atStart_;
};

size_t DetectingDecoder::decodeValid(Char *to, const char *fromChars, size_t n,
                                     const char **rest)
{
  const unsigned char *from = (const unsigned char *)fromChars;
  const unsigned char *p = from, *end = from + n;
  Char *out = to;
  if (atStart_) {
    p = byteOrderMark(p, end);
    if (p && mode_ == DetectingCodingSystem::utf16)
      mode_ = utf16be;
    if (!p) {
      *rest = fromChars;
      state_->pending = n;
      return 0;
    }
  }
  for (;;) {
    if (mode_ == DetectingCodingSystem::utf8)
      p = decodeUtf8(out, p, end, from);
    else if (mode_ == DetectingCodingSystem::latin1)
      p = decodeLatin1(out, p, end);
    else if (mode_ >= utf16be)
      p = decodeUtf16(out, p, end, from);
    else {
      p = widenAscii(out, p, end);
      if (p < end) {
        Char c;
        int length = utf8Sequence(p, end, c);
        if (length < 0)
          break;
        mode_ = length > 0 ? DetectingCodingSystem::utf8 : DetectingCodingSystem::latin1;
        if (length > 0)
          decidedAt_ = (long long)(state_->offset + (p - from));
        else
          state_->encoding = "ISO-8859-1";
        continue;
      }
    }
    break;
  }
  state_->offset += p - from;
  state_->pending = end - p;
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
  if (mode_ == DetectingCodingSystem::detect || mode_ == DetectingCodingSystem::utf8) {
    size_t k = 0;
    while (k < n && k < 3 && p[k] == utf8Mark[k])
      k++;
    if (k == 3) {
      atStart_ = false;
      mode_ = DetectingCodingSystem::utf8;
      state_->offset += 3;
      return p + 3;
    }
    if (k == n && n < 3)
      return 0;
  }
  bool may16 = mode_ == DetectingCodingSystem::detect || mode_ == DetectingCodingSystem::utf16;
  if (may16 && n >= 1 && (p[0] == 0xFE || p[0] == 0xFF)) {
    if (n < 2)
      return 0;
    if ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)) {
      atStart_ = false;
      mode_ = p[0] == 0xFE ? utf16be : utf16le;
      state_->encoding = "UTF-16";
      state_->offset += 2;
      return p + 2;
    }
  }
  atStart_ = false;
  return p;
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
      invalid(p, from, shown, "UTF-8");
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

const unsigned char *DetectingDecoder::decodeUtf16(Char *&out, const unsigned char *p,
                                                   const unsigned char *end,
                                                   const unsigned char *from)
{
  bool big = mode_ == utf16be;
  while (end - p >= 2) {
    Char unit = big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    if (unit < 0xD800 || unit > 0xDFFF) {
      *out++ = unit;
      p += 2;
      continue;
    }
    if (unit > 0xDBFF)
      invalid(p, from, 2, "UTF-16");
    if (end - p < 4)
      break;
    Char low = big ? (p[2] << 8) | p[3] : (p[3] << 8) | p[2];
    if (low < 0xDC00 || low > 0xDFFF)
      invalid(p, from, 4, "UTF-16");
    *out++ = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    p += 4;
  }
  return p;
}

void DetectingDecoder::invalid(const unsigned char *p, const unsigned char *from, size_t n,
                               const char *encoding)
{
  reporter_.invalidBytes(*state_, state_->offset + (p - from), p, n, encoding, decidedAt_);
}

// iconv into UTF-32 in the host's byte order, which is what a Char is.
class IconvDecoder : public ReportingDecoder {
public:
  IconvDecoder(const std::string &name, DecodeReporter &reporter)
  : ReportingDecoder(reporter), name_(name)
  {
    static const unsigned one = 1;
    cd_ = iconv_open(*(const char *)&one ? "UTF-32LE" : "UTF-32BE", name.c_str());
    state_->encoding = name_.c_str();
  }
  ~IconvDecoder()
  {
    if (cd_ != (iconv_t)-1)
      iconv_close(cd_);
  }
  size_t decodeValid(Char *to, const char *from, size_t n, const char **rest)
  {
    char *in = const_cast<char *>(from);
    size_t inLeft = n;
    char *out = (char *)to;
    size_t outLeft = n * sizeof(Char);
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) == size_t(-1) && errno == EILSEQ) {
      size_t shown = inLeft < 4 ? inLeft : 4;
      reporter_.invalidBytes(*state_, state_->offset + (in - from),
                             (const unsigned char *)in, shown, name_.c_str(), -1);
    }
    state_->offset += in - from;
    state_->pending = inLeft;
    *rest = in;
    return (Char *)out - to;
  }
private:
  std::string name_;
  iconv_t cd_;
};

// The library's decoder; its replacement character stands for bytes it
// could not decode where the encoding cannot hold that character.
class CheckedDecoder : public ReportingDecoder {
public:
  CheckedDecoder(Decoder *decoder, const std::string &name, bool canHoldReplacement,
                 DecodeReporter &reporter)
  : ReportingDecoder(reporter, decoder->minBytesPerChar()), decoder_(decoder), name_(name),
    canHoldReplacement_(canHoldReplacement)
  {
    state_->encoding = name_.c_str();
  }
  ~CheckedDecoder() { delete decoder_; }
  size_t decodeValid(Char *to, const char *from, size_t n, const char **rest)
  {
    size_t count = decoder_->decode(to, from, n, rest);
    if (!canHoldReplacement_)
      for (size_t i = 0; i < count; i++)
        if (to[i] == 0xFFFD) {
          // Where in this piece is not known: its first byte is named.
          size_t shown = n < 4 ? n : 4;
          reporter_.invalidBytes(*state_, state_->offset, (const unsigned char *)from, shown,
                                 name_.c_str(), -1);
        }
    state_->offset += *rest - from;
    state_->pending = from + n - *rest;
    return count;
  }
  Boolean convertOffset(unsigned long &offset) const { return decoder_->convertOffset(offset); }
private:
  Decoder *decoder_;
  std::string name_;
  bool canHoldReplacement_;
};

std::string hexBytes(const unsigned char *bytes, size_t n)
{
  std::string text;
  for (size_t i = 0; i < n; i++) {
    char hex[8];
    snprintf(hex, sizeof(hex), "%s0x%02X", i ? " " : "", bytes[i]);
    text += hex;
  }
  return text;
}

} // namespace

std::shared_ptr<DecodeState> DecodeReporter::takeNext()
{
  std::shared_ptr<DecodeState> state = next_ ? next_ : std::make_shared<DecodeState>();
  next_.reset();
  if (state->name.empty())
    state->name = "an entity not stored in a file";
  return state;
}

// Counted by reading the file again up to the offset (only on the way to
// a message).
bool DecodeReporter::position(const DecodeState &state, unsigned long long offset,
                              unsigned long &line, unsigned long &column)
{
  int fd = state.path.empty() ? -1 : open(state.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  line = 1;
  column = 0;
  unsigned long long done = 0;
  trexl::readChunks(fd, [&](const char *buf, size_t got) {
    for (size_t i = 0; i < got && done < offset; i++, done++) {
      if (buf[i] == '\n')
        line++, column = 0;
      else if (!isContinuation((unsigned char)buf[i]))
        column++;
    }
    return done < offset;
  });
  close(fd);
  return true;
}

void DecodeReporter::invalidBytes(const DecodeState &state, unsigned long long offset,
                                  const unsigned char *bytes, size_t n, const char *encoding,
                                  long long decidedAt)
{
  StringMessageArg name(app_.convertInput(state.name.c_str()));
  StringMessageArg shown(app_.convertInput(hexBytes(bytes, n).c_str()));
  unsigned long line, column, decidedLine, decidedColumn;
  bool known = position(state, offset, line, column);
  if (decidedAt >= 0 && known && position(state, decidedAt, decidedLine, decidedColumn))
    app_.message(InputMessages::notUtf8AsDetected, name, NumberMessageArg(line),
                 NumberMessageArg(column), shown, NumberMessageArg(decidedLine));
  else if (decidedAt >= 0)
    app_.message(InputMessages::notUtf8AsDetectedInStream, name, NumberMessageArg(offset),
                 shown, NumberMessageArg(decidedAt));
  else if (known)
    app_.message(InputMessages::invalidInputBytes, name, NumberMessageArg(line),
                 NumberMessageArg(column), shown,
                 StringMessageArg(app_.convertInput(encoding)));
  else
    app_.message(InputMessages::invalidStreamBytes, name, NumberMessageArg(offset), shown,
                 StringMessageArg(app_.convertInput(encoding)));
  throw trexl::FatalError();
}

void DecodeReporter::stopped(DecodeState &state)
{
  state.failed = true;
  state.pending = 0;
  fatal_.set();
}

void DecodeReporter::latin1Controls(DecodeState &state)
{
  state.hintGiven = true;
  app_.message(InputMessages::latin1Controls,
               StringMessageArg(app_.convertInput(state.name.c_str())));
}

void DecodeReporter::endOfFile(const DecodeState &state, const char *encoding)
{
  app_.message(InputMessages::inputEndsInCharacter,
               StringMessageArg(app_.convertInput(state.name.c_str())),
               StringMessageArg(app_.convertInput(encoding)));
  throw trexl::FatalError();
}

Decoder *DetectingCodingSystem::makeDecoder() const
{
  return new DetectingDecoder(mode_, reporter_);
}

Decoder *DocumentCodingSystem::makeDecoder() const
{
  return (reporter_.nextIsCatalog() ? detecting_ : named_)->makeDecoder();
}

Decoder *IconvCodingSystem::makeDecoder() const
{
  return new IconvDecoder(name_, reporter_);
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

Decoder *CheckedCodingSystem::wrap(Decoder *decoder) const
{
  return new CheckedDecoder(decoder, name_, canHoldReplacement_, reporter_);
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

#ifdef SP_NAMESPACE
}
#endif
