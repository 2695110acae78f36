// The attribute lists of the DTD as XML declarations: every attribute
// #IMPLIED, or with the defaults XML can say when the DTD is to validate
// (no default for an ID, #CURRENT and #CONREF as #IMPLIED, a NOTATION
// attribute of an EMPTY element as an enumeration); a loosened list
// follows a comment with its SGML declaration and why.
//
// Owns nothing: writes through the content writer's current stream, names
// through the name case, warns through the messenger. Called by the DTD
// converter, one list at a time.
#ifndef AttlistConverter_INCLUDED
#define AttlistConverter_INCLUDED 1

#include "config.h"
#include "Attribute.h"
#include "ElementType.h"
#include "Message.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class NameCase;
class SdataCharTable;

class AttlistConverter {
public:
  AttlistConverter(const XmlOutputOptions &options, const SdataCharTable *sdataChars,
                   ContentWriter &content, NameCase &names, Messenger &mgr);
  // The list `defs` of `type`, whose name XML writes as `name`; with
  // `realDefaults`, the defaults that XML can say.
  void write(const ElementType &type, const StringC &name, const AttributeDefinitionList &defs,
             bool realDefaults);

private:
  void writeAttribute(const ElementType &type, const AttributeDefinition &def,
                      bool realDefaults);
  void writeDefault(const AttributeDefinition &def);

  const XmlOutputOptions &options_;
  const SdataCharTable *sdataChars_;
  ContentWriter &content_;
  NameCase &names_;
  Messenger &mgr_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not AttlistConverter_INCLUDED */
