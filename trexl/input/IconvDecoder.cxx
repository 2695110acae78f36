#include "input/InputDecoders.h"
#include "input/ReportingDecoder.h"

#include "text/IconvEncoder.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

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
  void claimed() override
  {
    state_->encoding = name_;
    state_->handlesEnd = true;
    state_->holdsBack = true;
  }
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest) override;
private:
  Decoder *fresh(const std::shared_ptr<DecodeState> &state) const override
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

} // namespace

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

#ifdef SP_NAMESPACE
}
#endif
