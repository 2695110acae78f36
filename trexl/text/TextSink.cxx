#include "text/TextSink.h"

#include "text/XmlOutputCommon.h"

#include <typeinfo>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Each redirection resets it (an internal entity kept as a reference
// pushes a stream of its own): the exact type, which costs a compare, not a
// cast's search of the class hierarchy.
void TextSink::reset(OutputCharStream *stream)
{
  stream_ = stream;
  fast_ = 0;
  records_ = false;
  if (!stream)
    return;
  const std::type_info &type = typeid(*stream);
  fast_ = type == typeid(Utf8OutputCharStream) ? static_cast<Utf8OutputCharStream *>(stream) : 0;
  records_ = fast_ ? fast_->translatesRecords() : type == typeid(RecordOutputCharStream);
}

// Writes whole runs of ordinary characters at a time; only the characters
// that `mask` selects are looked at one by one.
void TextSink::writeEscaped(const Char *s, size_t n, unsigned mask, OmittedChars *omitted)
{
  const Char *end = s + n;
  for (const Char *p = s; p < end; p++) {
    p += fast_ ? fast_->writeOrdinary(p, end - p, mask) : writeOrdinary(p, end - p, mask);
    if (p < end)
      writeSpecial(p, end, mask, omitted);
  }
}

size_t TextSink::writeOrdinary(const Char *s, size_t n, unsigned mask)
{
  size_t k = 0;
  while (k < n && isOrdinary(s[k], mask))
    k++;
  if (k > 0)
    stream_->write(s, k);
  return k;
}

// The character at `p`, which `mask` asks to escape or leave out.
void TextSink::writeSpecial(const Char *p, const Char *end, unsigned mask,
                            OmittedChars *omitted)
{
  bool numeric = (mask & escNumeric) != 0;
  switch (*p) {
  case '&':
    // Under escBareAmp alone, one that starts a reference stays one.
    if (!(mask & (escMarkup | escLiteralMarkup)) && p + 1 < end && startsXmlReference(p[1]))
      stream_->put(*p);
    else if (numeric)
      writeCharRef(*p);
    else
      writeAscii("&amp;");
    break;
  case '<':
    if (numeric)
      writeCharRef(*p);
    else
      writeAscii("&lt;");
    break;
  case '>':
    writeAscii("&gt;");
    break;
  case '"':
    if (numeric)
      writeCharRef(*p);
    else
      writeAscii("&quot;");
    break;
  case '\'':
    if (mask & escApos)
      writeAscii("&apos;");
    else
      writeAscii("&#39;");
    break;
  case '%':
  case 9:
  case 10:
  case 13:
    writeCharRef(*p);
    break;
  default:
    if (omitted)
      omitted->omitted(*p);
    break;
  }
}

void TextSink::writeCharRef(Char c)
{
  escape(*stream_, c);
}

#ifdef SP_NAMESPACE
}
#endif
