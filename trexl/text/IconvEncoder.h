// Output in an encoding that the C library's iconv knows and the parser
// library does not (windows-1252, ISO-8859-15, ...): characters the
// encoding cannot carry go to the encoder's handler, which writes a
// character reference, as with the library's own encoders.
#ifndef IconvEncoder_INCLUDED
#define IconvEncoder_INCLUDED 1

#include "config.h"
#include "CodingSystem.h"

#include <iconv.h>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class IconvEncoder : public RecoveringEncoder {
public:
  // `name` must be one iconv can encode into (IconvEncoder::known).
  explicit IconvEncoder(const std::string &name);
  ~IconvEncoder();
  // Each call ends in the encoding's initial shift state, so that what it
  // wrote stands on its own.
  void output(const Char *s, size_t n, OutputByteStream *sb) override;
  static bool known(const std::string &name);
private:
  IconvEncoder(const IconvEncoder &);  // undefined
  void operator=(const IconvEncoder &); // undefined
  iconv_t cd_;
};

class IconvOutputCodingSystem : public OutputCodingSystem {
public:
  explicit IconvOutputCodingSystem(const std::string &name) : name_(name) { }
  Encoder *makeEncoder() const override { return new IconvEncoder(name_); }
private:
  std::string name_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not IconvEncoder_INCLUDED */
