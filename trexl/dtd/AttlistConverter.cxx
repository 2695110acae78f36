#include "dtd/AttlistConverter.h"
#include "dtd/DtdMessages.h"

#include "dtd/DtdText.h"
#include "text/NameSpeller.h"
#include "entities/SdataCharTable.h"
#include "text/XmlOutputCommon.h"

#include "ElementType.h"
#include "MessageArg.h"
#include "core/TextItems.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

AttlistConverter::AttlistConverter(const XmlOutputOptions &options,
                                   const SdataCharTable *sdataChars, OmittedChars &omitted,
                                   NameSpeller &names, Messenger &mgr)
: options_(options), sdataChars_(sdataChars), omitted_(omitted), names_(names), mgr_(mgr)
{
}

// Why XML says less than the SGML declaration of one attribute.
static const char *attributeLoosened(const ElementType &type, const AttributeDefinition &def,
                                     bool realDefaults, bool validating)
{
  AttributeDefinitionDesc desc;
  def.getDesc(desc);
  if (desc.declaredValue == AttributeDefinitionDesc::notation && validating
      && declaredContentOf(type) == ElementDefinition::empty)
    return "a NOTATION attribute of an EMPTY element, as an enumeration";
  if (!realDefaults)
    return 0;
  if (desc.defaultValueType == AttributeDefinitionDesc::current)
    return "#CURRENT as #IMPLIED";
  if (desc.defaultValueType == AttributeDefinitionDesc::conref)
    return "#CONREF as #IMPLIED";
  if (desc.declaredValue == AttributeDefinitionDesc::id
      && (desc.defaultValueType == AttributeDefinitionDesc::defaulted
          || desc.defaultValueType == AttributeDefinitionDesc::fixed))
    return "a default of an ID";
  return 0;
}

// The SGML declaration of an attribute list, as the comment before a
// loosened one quotes it.
static StringC sgmlAttlist(const ElementType &type, const AttributeDefinitionList &defs)
{
  static const char *const values[] = {
    "CDATA", "NAME", "NUMBER", "NMTOKEN", "NUTOKEN", "ENTITY", "IDREF", "NAMES", "NUMBERS",
    "NMTOKENS", "NUTOKENS", "ENTITIES", "IDREFS", "ID", "NOTATION", 0
  };
  static const char *const defaults[] = { "#REQUIRED", "#CURRENT", "#IMPLIED", "#CONREF", 0,
                                          "#FIXED" };
  StringC text;
  appendAscii(text, "<!ATTLIST ");
  text += type.name();
  for (size_t i = 0; i < defs.size(); i++) {
    AttributeDefinitionDesc desc;
    defs.def(i)->getDesc(desc);
    text += Char(' ');
    text += defs.def(i)->name();
    if (values[desc.declaredValue]) {
      text += Char(' ');
      appendAscii(text, values[desc.declaredValue]);
    }
    if (desc.declaredValue >= AttributeDefinitionDesc::notation) {
      appendAscii(text, " (");
      for (size_t v = 0; v < desc.allowedValues.size(); v++) {
        if (v > 0)
          text += Char('|');
        text += desc.allowedValues[v];
      }
      text += Char(')');
    }
    if (defaults[desc.defaultValueType]) {
      text += Char(' ');
      appendAscii(text, defaults[desc.defaultValueType]);
    }
    const Text *value;
    const StringC *string;
    if (!desc.defaultValue.isNull()) {
      text += Char(' ');
      if (desc.defaultValue->info(value, string) == AttributeValue::cdata) {
        text += Char('"');
        text += value->string();
        text += Char('"');
      }
      else if (string)
        text += *string;
    }
  }
  text += Char('>');
  return text;
}

void AttlistConverter::write(TextSink &out, const ElementType &type, const StringC &name,
                             const AttributeDefinitionList &defs, bool realDefaults)
{
  bool validating = realDefaults || options_.elements;
  StringC why;
  for (size_t i = 0; i < defs.size(); i++)
    if (const char *reason = attributeLoosened(type, *defs.def(i), realDefaults, validating)) {
      appendAscii(why, why.size() == 0 ? "loosened (" : "; ");
      why += defs.def(i)->name();
      appendAscii(why, ": ");
      appendAscii(why, reason);
    }
  if (why.size() > 0) {
    appendAscii(why, "): ");
    why += sgmlAttlist(type, defs);
    writeDtdComment(out.stream(), why);
  }
  OutputCharStream &os = out.stream();
  os << "<!ATTLIST " << name;
  for (size_t i = 0; i < defs.size(); i++)
    writeAttribute(out, type, *defs.def(i), realDefaults);
  os << ">";
  os.put(RE);
}

void AttlistConverter::writeAttribute(TextSink &out, const ElementType &type,
                                      const AttributeDefinition &def, bool realDefaults)
{
  OutputCharStream &os = out.stream();
  os.put(RE);
  os << names_.attributeName(def);
  AttributeDefinitionDesc desc;
  def.getDesc(desc);
  bool validating = realDefaults || options_.elements;
  static const char *const types[] = {
    " CDATA", " NMTOKEN", " NMTOKEN", " NMTOKEN", " NMTOKEN", " ENTITY", " IDREF",
    " NMTOKENS", " NMTOKENS", " NMTOKENS", " NMTOKENS", " ENTITIES", " IDREFS", " ID"
  };
  if (desc.declaredValue < AttributeDefinitionDesc::notation)
    os << types[desc.declaredValue];
  else {
    // XML allows no NOTATION attribute on an EMPTY element: the same
    // names as an enumeration there.
    if (desc.declaredValue == AttributeDefinitionDesc::notation
        && !(validating && declaredContentOf(type) == ElementDefinition::empty))
      os << " NOTATION";
    os << " (";
    for (size_t i = 0; i < desc.allowedValues.size(); i++) {
      if (i > 0)
        os << "|";
      os << names_.tokenValue(def, desc.allowedValues[i]);
    }
    os << ")";
  }
  if (validating && desc.defaultValueType == AttributeDefinitionDesc::current) {
    mgr_.setNextLocation(type.definition()->location());
    mgr_.message(DtdMessages::currentAttribute, StringMessageArg(def.name()),
                 StringMessageArg(type.name()));
  }
  if (!realDefaults) {
    os << " #IMPLIED";
    return;
  }
  switch (desc.defaultValueType) {
  case AttributeDefinitionDesc::required:
    os << " #REQUIRED";
    break;
  case AttributeDefinitionDesc::defaulted:
  case AttributeDefinitionDesc::fixed:
    // An ID has no default in XML.
    if (desc.declaredValue == AttributeDefinitionDesc::id || desc.defaultValue.isNull()) {
      os << " #IMPLIED";
      break;
    }
    if (desc.defaultValueType == AttributeDefinitionDesc::fixed)
      os << " #FIXED";
    writeDefault(out, def);
    break;
  default:
    os << " #IMPLIED";
    break;
  }
}

// The default value as the instance writes it, in a literal.
void AttlistConverter::writeDefault(TextSink &out, const AttributeDefinition &def)
{
  AttributeDefinitionDesc desc;
  def.getDesc(desc);
  const Text *text;
  const StringC *string;
  StringC value;
  if (desc.defaultValue->info(text, string) == AttributeValue::cdata) {
    forEachTextItem(*text, [&](TextItem::Type item, const Char *p, size_t length,
                               const Location &) {
      const StringC *chars = item == TextItem::sdata ? sdataCharacters(sdataChars_, p, length) : 0;
      if (chars)
        value += *chars;
      else if (item == TextItem::data || item == TextItem::cdata || item == TextItem::sdata)
        value.append(p, length);
    });
  }
  else if (string)
    value = names_.tokenValue(def, *string);
  out.stream() << " \"";
  writeDtdLiteral(out, value, &omitted_);
  out.stream() << "\"";
}

#ifdef SP_NAMESPACE
}
#endif
