/*
 * Supplies decoders that choose or check an encoding and leave the conversion itself to another
 * decoder. XmlDecoder waits for enough leading bytes to settle a name, then has its lookup build
 * an inner decoder on the same DecodeState. DocumentDecoder makes a one-time choice between two
 * coding systems at its first decode call. CheckedDecoder passes each piece to a library decoder
 * and scans the characters that come back.
 */
#include "input/InputDecoders.h"
#include "input/ReportingDecoder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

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
  void claimed() override { state_->encoding = name_; }
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest) override
  {
    // The library marks bad bytes by putting U+FFFD in the output, so the characters written are
    // scanned afterwards. With canHoldReplacement_ set, U+FFFD may be genuine text and the scan is
    // skipped.
    size_t count = decoder_->decode(to, from, n, rest);
    if (!canHoldReplacement_)
      for (size_t i = 0; i < count; i++)
        if (to[i] == 0xFFFD)
          // Where in this piece is not known: its first bytes are named.
          invalid((const unsigned char *)from, (const unsigned char *)from, n < 4 ? n : 4);
    return count;
  }
  Boolean convertOffset(unsigned long &offset) const override { return decoder_->convertOffset(offset); }
private:
  Decoder *fresh(const std::shared_ptr<DecodeState> &) const override { return again_(); }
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
  void claimed() override { state_->handlesEnd = true; }
  size_t decodeIn(Char *to, const char *from, size_t n, const char **rest) override
  {
    if (!inner_) {
      // What lies between real and the end of the piece is padding, so its presence tells detect()
      // that no more bytes will come. While detect() cannot decide, nothing is taken and the same
      // bytes must be offered again with more after them.
      const unsigned char *ufrom = (const unsigned char *)from, *real = realEnd(ufrom, ufrom + n);
      std::string name;
      if (!detect(ufrom, real - ufrom, real < ufrom + n, name)) {
        *rest = from;
        return 0;
      }
      // The lookup's result has to derive from ReportingDecoder, or this cast is undefined.
      // Detection has consumed nothing, so the inner decoder meets the byte order mark or the
      // declaration itself.
      inner_.reset(static_cast<ReportingDecoder *>(lookup_(name, state_)));
      if (!inner_)
        reporter_.unknownEncoding(*state_, name);
    }
    return inner_->decodeIn(to, from, n, rest);
  }
private:
  Decoder *fresh(const std::shared_ptr<DecodeState> &state) const override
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
  // Four bytes tell the two-byte forms apart, but "<?xm" needs a fifth to confirm "<?xml". At the
  // end of the storage object shorter input is accepted.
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
    // More bytes are awaited until "?>" turns up, 1024 are there, or the storage object ends.
    if (!close && !all && have < enough)
      return false;
    std::string decl(p, close ? close : p + std::min(have, enough));
    // Each step passes npos on, so a missing keyword or quote keeps UTF-8. In encoding='latin-1'
    // the closing quote must be the same character as the opening one, and the name is latin-1.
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
  size_t decode(Char *to, const char *from, size_t n, const char **rest) override
  {
    if (!inner_) {
      // The choice waits for the first bytes because the state found by them tells whether they
      // come from a catalog; without a state the named encoding is used.
      const DecodeState *state = reporter_.peek(from);
      inner_.reset((state && state->catalog ? detecting_ : named_)->makeDecoder());
    }
    return inner_->decode(to, from, n, rest);
  }
  Boolean convertOffset(unsigned long &offset) const override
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

Decoder *XmlCodingSystem::makeDecoder() const
{
  return new XmlDecoder(lookup_, reporter_, 0);
}

Decoder *CheckedCodingSystem::wrap(Decoder *decoder) const
{
  // The lambda holds this, so the coding system has to outlive its decoders.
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
