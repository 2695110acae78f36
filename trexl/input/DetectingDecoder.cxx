/*
 * Turns a storage object's bytes into characters, in an encoding that is given or is found from a
 * byte order mark or the first non-ASCII byte. decodeIn() drops the mark, decodeFrom() runs the
 * loop for the current mode, and settleEnd() deals with what is left once the storage object has
 * ended. A character cut short by the end of a call is not consumed: `rest` points at it, so that
 * it comes again with the bytes that complete it. Mode, byte order and start flag carry over
 * between calls, so a decoder serves one storage object.
 */
#include "input/InputDecoders.h"
#include "input/ReportingDecoder.h"

#include "core/Utf8.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// UTF-8 or Latin-1, deciding at the first non-ASCII byte unless told, and
// the forms of two and four bytes.
class DetectingDecoder : public ReportingDecoder {
public:
  DetectingDecoder(DetectingCodingSystem::Mode mode, DecodeReporter &reporter,
                   const std::shared_ptr<DecodeState> &state)
  : ReportingDecoder(reporter, state), given_(mode), mode_(mode)
  {
    // Without a state there is nothing to label yet; claimed() then has to run once one is
    // attached.
    if (state_)
      claimed();
  }
  void claimed() override;
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest) override;
private:
  typedef DetectingCodingSystem Coding;
  Decoder *fresh(const std::shared_ptr<DecodeState> &state) const override
  {
    // Starts from given_, not mode_: detection may have changed mode_ since, and a second pass
    // over the file has to begin as the first one did.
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
  // Where detection chose UTF-8, as an offset in the storage object; -1 when the encoding was
  // given or came from a mark.
  long long decidedAt_ = -1;
  bool atStart_ = true;
};

void DetectingDecoder::claimed()
{
  // Indexed by mode, so the names must stay in the order of the enumeration. Detection replaces
  // the name when it settles on Latin-1 or UTF-16.
  static const char *const names[] = { "UTF-8", "UTF-8", "ISO-8859-1", "UTF-16", "UNICODE",
                                       "UCS-2", "UCS-4" };
  state_->encoding = names[given_];
  // Asks for padding after the last byte, which gives this decoder a call in which to settle a
  // character cut short.
  state_->handlesEnd = true;
}

size_t DetectingDecoder::decodeIn(Char *to, const char *fromChars, size_t n, const char **rest)
{
  const unsigned char *from = (const unsigned char *)fromChars;
  // `real` is where the storage object's own bytes stop; it lies before `end` only when padding
  // follows, that is, at the end.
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
      // Nothing is consumed: if the first call brings just EF BB, both bytes are needed again to
      // recognize EF BB BF.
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
    // All the bytes so far match the mark but it is not complete. An empty input counts as such a
    // case.
    if (k == n && n < 3)
      return 0;
  }
  // Detection looks for the two-byte marks only; the four-byte ones are tried when UCS-4 was
  // given.
  size_t width = mode_ == Coding::ucs4 ? 4 : 2;
  bool mayMark = mode_ != Coding::utf8 && mode_ != Coding::latin1;
  // The first byte tells whether a mark is possible, so ordinary text is not held back. A zero
  // byte matters for UCS-4 alone, whose big-endian mark is 00 00 FE FF.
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
      // Keeps the unit decoders from applying their default order.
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
  // Runs a second time only after detection has decided; the new mode then starts at the very byte
  // that decided it.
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
      // The sequence may still be completed, so the choice waits for more bytes.
      if (length < 0)
        return;
      // The bytes 41 C3 A9 give A and then a sequence of length 2, so the mode becomes UTF-8,
      // decided at offset + 1. With 41 E9 20 the length is 0, and E9 is read as Latin-1. The
      // choice is final: bad bytes later in UTF-8 are an error, not a reason to go back.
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
  // A file whose only non-ASCII byte is a final C3 is still undecided here; that byte becomes
  // U+00C3.
  if (p < real && mode_ == Coding::detect) {
    mode_ = Coding::latin1;
    state_->encoding = "ISO-8859-1";
    p = decodeLatin1(out, p, real);
  }
  if (p < real)
    reporter_.endsInside(*state_);
  // The padding is consumed without giving any characters.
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
      // Counts the bytes to show in the message: the bad one and the continuation bytes after it,
      // four at most. F8 88 80 80 80 shows the first four.
      size_t shown = 1;
      while (shown < 4 && p + shown < end && isContinuation(p[shown]))
        shown++;
      // Must not return: `c` holds no character here, and a length of 0 would leave `p` where it
      // is.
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
    // These bytes are C1 controls in Latin-1, rare in real text. They are still passed on
    // unchanged, like the others, since a Latin-1 byte is its own code point.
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
    // The second half of a pair with no first half before it.
    if (unit > 0xDBFF)
      invalid(p, from, 2);
    // The first half is here but the second is not: both wait for the next call, or for
    // settleEnd() if there is none.
    if (end - p < 4)
      break;
    Char low = big ? (p[2] << 8) | p[3] : (p[3] << 8) | p[2];
    // D83D DE00 passes and gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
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
    // The bytes are converted before the shift because a plain int cannot hold a byte of 80 or
    // more moved up by 24 bits.
    Char c = bigEndian_ ? Char(p[0]) << 24 | Char(p[1]) << 16 | Char(p[2]) << 8 | p[3]
                        : Char(p[3]) << 24 | Char(p[2]) << 16 | Char(p[1]) << 8 | p[0];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      invalid(p, from, 4);
    *out++ = c;
    p += 4;
  }
  return p;
}

} // namespace

Decoder *DetectingCodingSystem::makeDecoder() const
{
  // No state yet, so the encoding's name and the request for padding wait for claimed().
  return new DetectingDecoder(mode_, reporter_, 0);
}

Decoder *DetectingCodingSystem::makeDecoderFor(const std::shared_ptr<DecodeState> &state) const
{
  return new DetectingDecoder(mode_, reporter_, state);
}

#ifdef SP_NAMESPACE
}
#endif
