// Which characters the output encoding can carry.
#ifndef EncodabilityProbe_INCLUDED
#define EncodabilityProbe_INCLUDED 1

#include "config.h"
#include "CodingSystem.h"
#include "Owner.h"
#include "text/OutputStreams.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Tells which characters the output encoding can carry, for the places
// where the stream's own escaper would be wrong (inside CDATA sections).
class EncodabilityProbe : private Encoder::Handler {
public:
  explicit EncodabilityProbe(const OutputCodingSystem *codingSystem)
  : encoder_(codingSystem->makeEncoder()), failed_(false)
  {
    encoder_->setUnencodableHandler(this);
    memset(cache_, 0, sizeof(cache_));
  }
  bool encodable(Char c)
  {
    if (c < 256 && cache_[c])
      return cache_[c] > 0;
    failed_ = false;
    const Char tem = c;
    encoder_->output(&tem, 1, &sink_);
    if (c < 256)
      cache_[c] = failed_ ? -1 : 1;
    return !failed_;
  }
private:
  void handleUnencodable(Char, OutputByteStream *) override { failed_ = true; }
  Owner<Encoder> encoder_;
  NullOutputByteStream sink_;
  bool failed_;
  signed char cache_[256];
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not EncodabilityProbe_INCLUDED */
