/*
 * Converts characters with iconv, at most 4096 bytes at a time, and passes those the encoding
 * lacks to the unencodable handler. Names should go through known() first, as the constructor does
 * not report one that iconv refuses.
 */
#include "text/IconvEncoder.h"

#include "text/OutputStreams.h"

#include <cerrno>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// A Char is a code point in the host's byte order.
static const char *hostUtf32()
{
  static const unsigned one = 1;
  return *(const char *)&one ? "UTF-32LE" : "UTF-32BE";
}

IconvEncoder::IconvEncoder(const std::string &name)
: cd_(iconv_open(name.c_str(), hostUtf32()))
{
}

IconvEncoder::~IconvEncoder()
{
  if (cd_ != (iconv_t)-1)
    iconv_close(cd_);
}

bool IconvEncoder::known(const std::string &name)
{
  iconv_t cd = iconv_open(name.c_str(), hostUtf32());
  if (cd == (iconv_t)-1)
    return false;
  iconv_close(cd);
  return true;
}

void IconvEncoder::output(const Char *s, size_t n, OutputByteStream *sb)
{
  char buf[4096];
  char *in = (char *)s;
  size_t inLeft = n * sizeof(Char);
  for (;;) {
    char *out = buf;
    size_t outLeft = sizeof(buf);
    // With no input left, this writes the return to the initial shift state; the loop ends when
    // such a call succeeds and writes nothing.
    size_t result = inLeft > 0 ? iconv(cd_, &in, &inLeft, &out, &outLeft)
                               : iconv(cd_, 0, 0, &out, &outLeft);
    // Saved before the write below, which may change errno.
    int error = result == size_t(-1) ? errno : 0;
    writeAllBytes(*sb, buf, out - buf);
    if (error == E2BIG)
      continue;
    if (error == EILSEQ || error == EINVAL) {
      // One character the encoding cannot carry.
      Char c = *(const Char *)in;
      in += sizeof(Char);
      inLeft -= sizeof(Char);
      handleUnencodable(c, sb);
      continue;
    }
    if (inLeft == 0 && result != size_t(-1) && out == buf)
      break;
  }
}

#ifdef SP_NAMESPACE
}
#endif
