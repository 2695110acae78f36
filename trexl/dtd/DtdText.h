// What the writers of XML declarations share: an element type's declared
// content, comments and literals of a DTD.
#ifndef DtdText_INCLUDED
#define DtdText_INCLUDED 1

#include "config.h"
#include "core/Ascii.h"
#include "ElementType.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "text/TextSink.h"
#include "text/XmlOutputCommon.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

inline ElementDefinition::DeclaredContent declaredContentOf(const ElementType &type)
{
  return type.definition()->declaredContent();
}

// A comment holds no "--", and does not end in "-".
inline void writeDtdComment(OutputCharStream &os, const StringC &text)
{
  os << "<!-- ";
  Char last = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '-' && last == '-')
      os.put(' ');
    os.put(text[i]);
    last = text[i];
  }
  os << (last == '-' ? "  -->" : " -->");
  os.put(RE);
}

// Text in a double-quoted literal of the DTD: what would end it, start a
// reference or a parameter entity, or change in the literal, as character
// references; what XML cannot hold left out.
inline void writeDtdLiteral(TextSink &out, const StringC &text, OmittedChars *omitted)
{
  out.writeEscaped(text, escLiteralMarkup | escQuot | escPercent | escWhite | escInvalid
                           | escNumeric, omitted);
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdText_INCLUDED */
