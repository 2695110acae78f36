// The markup writer's start tags as typed, under -x layout: attributes in
// the order and with the white space and quotes the author typed.
#include "convert/MarkupWriter.h"
#include "convert/SourceLayout.h"

#include "text/ContentWriter.h"
#include "text/NameSpeller.h"
#include "text/OutputStreams.h"

#include "core/TextItems.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Under -x layout: the attributes specified, in the order typed and each
// after the white space typed before it, then those left to their
// defaults; false, with nothing written, when the tag's markup does not
// tell how it was typed.
bool MarkupWriter::writeTypedAttributes(const ElementType *type, const StartElementEvent &event)
{
  const AttributeList &attributes = event.attributes();
  const Markup *markup = event.markupPtr();
  if (!markup || !typed_.read(*markup, attributes.nSpec()) || !readTypedOrder(attributes))
    return false;
  for (size_t k = 0; k < typedOrder_.size(); k++)
    writeTypedAttribute(type, attributes, typedOrder_[k], typed_.specification(k));
  for (size_t i = 0; i < attributes.size(); i++)
    if (!attributes.specified(i))
      outputAttribute(type, attributes, i);
  const StringC &space = typed_.beforeClose();
  layout_.separator(space.data(), space.size());
  return true;
}

// Which attribute was typed k-th, for each of the tag's specifications.
bool MarkupWriter::readTypedOrder(const AttributeList &attributes)
{
  size_t count = attributes.nSpec();
  typedOrder_.assign(count, attributes.size());
  for (size_t i = 0; i < attributes.size(); i++) {
    if (!attributes.specified(i))
      continue;
    size_t k = attributes.specIndex(i);
    if (k >= count || typedOrder_[k] != attributes.size())
      return false;
    typedOrder_[k] = i;
  }
  // A specification the parser refused counts, but names no attribute.
  for (size_t k = 0; k < count; k++)
    if (typedOrder_[k] == attributes.size())
      return false;
  return true;
}

void MarkupWriter::writeTypedAttribute(const ElementType *elementType,
                                       const AttributeList &attributes, size_t i,
                                       const TypedTag::Specification &spec)
{
  const AttributeValue *value = attributes.value(i);
  const Text *text;
  const StringC *string;
  AttributeValue::Type type = value ? value->info(text, string) : AttributeValue::implied;
  if (type == AttributeValue::implied)
    return;
  // XML wants white space between attributes, which SGML does not after
  // a quoted value.
  if (spec.before.size() == 0)
    content_.writeAscii(" ");
  else
    layout_.separator(spec.before.data(), spec.before.size());
  const AttributeDefinition *def = attributes.def()->def(i);
  // The name of the tag's bytes, " name=\"".
  if (Utf8OutputCharStream *utf8 = content_.utf8Output()) {
    const std::string &bytes = tags_.attribute(elementType, attributes, i);
    utf8->writeBytes(bytes.data() + 1, bytes.size() - 3);
  }
  else
    content_.writeText(names_.attributeName(*def, attributes.name(i)));
  layout_.separator(spec.beforeEquals.data(), spec.beforeEquals.size());
  content_.writeAscii("=");
  layout_.separator(spec.afterEquals.data(), spec.afterEquals.size());
  Char quote = quoteFor(spec, *def, type, text, string);
  writeQuote(quote);
  writeValueOutOfLine(*def, type, text, string, quote, typedToken(attributes, i, *def));
  writeQuote(quote);
}

void MarkupWriter::writeQuote(Char quote)
{
  if (quote == '\'')
    content_.writeAscii("'");
  else
    content_.writeAscii("\"");
}

// The author's apostrophes where the value holds none and no SDATA entity
// (written as in any other value); else, and for an unquoted value,
// double quotes.
Char MarkupWriter::quoteFor(const TypedTag::Specification &spec, const AttributeDefinition &def,
                            AttributeValue::Type type, const Text *text, const StringC *string)
{
  if (spec.quote != '\'')
    return '"';
  if (type != AttributeValue::cdata) {
    const StringC &token = names_.tokenValue(def, *string);
    for (size_t k = 0; k < token.size(); k++)
      if (token[k] == '\'')
        return '"';
    return '\'';
  }
  bool apostrophes = true;
  forEachTextItem(*text, [&apostrophes](TextItem::Type item, const Char *p, size_t length,
                                        const Location &) {
    if (item == TextItem::sdata)
      apostrophes = false;
    for (size_t k = 0; k < length && apostrophes; k++)
      if (p[k] == '\'')
        apostrophes = false;
  });
  return apostrophes ? '\'' : '"';
}

#ifdef SP_NAMESPACE
}
#endif
