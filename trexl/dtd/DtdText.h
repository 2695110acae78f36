// What the readers of the SGML DTD and the writers of XML declarations
// share: the walk over a model's tokens, an element type's declared
// content, comments and literals of a DTD.
#ifndef DtdText_INCLUDED
#define DtdText_INCLUDED 1

#include "config.h"
#include "ContentToken.h"
#include "core/Ascii.h"
#include "ElementType.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "text/TextSink.h"
#include "text/XmlOutputCommon.h"

#include <utility>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Calls `each(token, depth)` for every token of the model below `root`,
// depth first, with an explicit stack: a model may nest deeper than the
// machine's stack would go.
template <class Each> void forEachToken(const ContentToken &root, Each each)
{
  std::vector<std::pair<const ContentToken *, size_t> > stack(1, std::make_pair(&root, size_t(1)));
  while (!stack.empty()) {
    const ContentToken *token = stack.back().first;
    size_t depth = stack.back().second;
    stack.pop_back();
    each(*token, depth);
    if (const ModelGroup *group = token->asModelGroup())
      for (unsigned i = group->nMembers(); i > 0; i--)
        stack.push_back(std::make_pair(&group->member(i - 1), depth + 1));
  }
}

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
