// The attribute lists of the DTD as XML declarations: every attribute
// #IMPLIED, or with the defaults XML can say when the DTD is to validate
// (no default for an ID, #CURRENT and #CONREF as #IMPLIED, a NOTATION
// attribute of an EMPTY element as an enumeration); a loosened list
// follows a comment that says what was given up.
//
// Owns nothing: writes to the sink it is given, names through the name
// speller, warns through the messenger (and of characters XML cannot hold
// through `omitted`). Called by the DTD converter, one list at a time.
#ifndef AttlistConverter_INCLUDED
#define AttlistConverter_INCLUDED 1

#include "config.h"
#include "Attribute.h"
#include "ElementType.h"
#include "Message.h"
#include "StringC.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class NameSpeller;
class OmittedChars;
class TextSink;
class SdataCharTable;

class AttlistConverter {
public:
  AttlistConverter(const SdataCharTable *sdataChars, OmittedChars &omitted, NameSpeller &names,
                   Messenger &mgr);
  // The list `defs` of `type`, whose name XML writes as `name`, to `out`;
  // when `validating`, with the defaults that XML can say.
  void write(TextSink &out, const ElementType &type, const StringC &name,
             const AttributeDefinitionList &defs, bool validating);

private:
  void writeAttribute(TextSink &out, const ElementType &type, const AttributeDefinition &def,
                      bool validating);
  void writeDefault(TextSink &out, const AttributeDefinition &def);

  const SdataCharTable *sdataChars_;
  OmittedChars &omitted_;
  NameSpeller &names_;
  Messenger &mgr_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not AttlistConverter_INCLUDED */
