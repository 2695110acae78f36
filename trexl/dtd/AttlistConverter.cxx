/*
 * Turns an element type's SGML attribute definitions into one XML ATTLIST declaration. When the
 * DTD is to validate, a first pass over the list gathers what has to be given up and puts it in a
 * comment ahead of the declaration. A second pass then writes name, type and default for each
 * attribute. Both passes test the same conditions separately, so a change to how an attribute is
 * loosened has to be made in both.
 */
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

// Keeps the references and the pointer as given, so what they refer to must outlive the converter.
AttlistConverter::AttlistConverter(const SdataCharTable *sdataChars, OmittedChars &omitted,
                                   NameSpeller &names, Messenger &mgr)
: sdataChars_(sdataChars), omitted_(omitted), names_(names), mgr_(mgr)
{
}

// What XML cannot say of one attribute's SGML declaration, when the
// declarations are to validate.
static const char *attributeLoosened(const ElementType &type, const AttributeDefinition &def)
{
  AttributeDefinitionDesc desc;
  def.getDesc(desc);
  // The tests run in order and the first match returns, so an attribute gets one reason: a
  // NOTATION attribute that is also #CURRENT on an EMPTY element is listed as an enumeration.
  if (desc.declaredValue == AttributeDefinitionDesc::notation
      && declaredContentOf(type) == ElementDefinition::empty)
    return ", NOTATION on an EMPTY element, as an enumeration";
  if (desc.defaultValueType == AttributeDefinitionDesc::current)
    return " #CURRENT as #IMPLIED";
  if (desc.defaultValueType == AttributeDefinitionDesc::conref)
    return " #CONREF as #IMPLIED";
  if (desc.declaredValue == AttributeDefinitionDesc::id
      && (desc.defaultValueType == AttributeDefinitionDesc::defaulted
          || desc.defaultValueType == AttributeDefinitionDesc::fixed))
    return ", an ID, without its default";
  return 0;
}

void AttlistConverter::write(TextSink &out, const ElementType &type, const StringC &name,
                             const AttributeDefinitionList &defs, bool validating)
{
  // What was given up, in the DTD's names.
  StringC why;
  // Testing validating in the loop condition skips the whole pass for a DTD that does not
  // validate, which leaves the reasons empty and writes no comment.
  for (size_t i = 0; validating && i < defs.size(); i++)
    if (const char *reason = attributeLoosened(type, *defs.def(i))) {
      if (why.size() == 0) {
        why = name;
        appendAscii(why, ": ");
      }
      else
        appendAscii(why, "; ");
      appendAscii(why, "attribute ");
      why += names_.attributeName(*defs.def(i));
      // The reason brings its own leading space or comma, giving for example "para: attribute a
      // #CURRENT as #IMPLIED; attribute b, an ID, without its default".
      appendAscii(why, reason);
    }
  // Has to come before the declaration is opened, since XML allows no comment inside one.
  if (why.size() > 0)
    writeDtdComment(out.stream(), why);
  OutputCharStream &os = out.stream();
  os << "<!ATTLIST " << name;
  for (size_t i = 0; i < defs.size(); i++)
    writeAttribute(out, type, *defs.def(i), validating);
  os << ">";
  os.put(RE);
}

void AttlistConverter::writeAttribute(TextSink &out, const ElementType &type,
                                      const AttributeDefinition &def, bool validating)
{
  OutputCharStream &os = out.stream();
  os.put(RE);
  os << names_.attributeName(def);
  AttributeDefinitionDesc desc;
  def.getDesc(desc);
  // Indexed by the declared value, so the order must follow the enumeration up to notation. SGML's
  // name and number types have no XML counterpart and become NMTOKEN or NMTOKENS.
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
      // Spelled by the same call that writeDefault() uses for a token, so a default matches its
      // entry in this list, as XML requires.
      os << names_.tokenValue(def, desc.allowedValues[i]);
    }
    os << ")";
  }
  if (validating && desc.defaultValueType == AttributeDefinitionDesc::current) {
    // The location applies to the next message, so it is set first; it is that of the element
    // type's definition.
    mgr_.setNextLocation(type.definition()->location());
    mgr_.message(DtdMessages::currentAttribute, StringMessageArg(def.name()),
                 StringMessageArg(type.name()));
  }
  // The declared type is already written by now; what is dropped is the default and any #REQUIRED.
  if (!validating) {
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
      // Leaving here on a null default also protects writeDefault(), which dereferences it.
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
      // SDATA with an entry in the table becomes its characters, and otherwise keeps its own text.
      // Items of other kinds than data, CDATA and SDATA add nothing.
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
