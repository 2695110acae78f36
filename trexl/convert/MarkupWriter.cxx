#include "convert/MarkupWriter.h"
#include "convert/ConvertMessages.h"
#include "convert/SourceLayout.h"

#include "text/ContentWriter.h"
#include "entities/InternalEntities.h"
#include "text/NameSpeller.h"
#include "text/OutputStreams.h"
#include "text/XmlChars.h"
#include "text/XmlOutputCommon.h"

#include "ElementType.h"
#include "Entity.h"
#include "MessageArg.h"
#include "Markup.h"
#include "core/TextItems.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// The name ends at the first white space, so "ab $" passes, while "a$b", empty data and data with
// leading white space fail.
static Boolean startsWithXmlName(const Char *s, size_t n)
{
  if (n == 0 || !isXmlNameStartChar(s[0]))
    return 0;
  for (size_t i = 1; i < n; i++) {
    if (isXmlS(s[i]))
      return 1;
    if (!isXmlNameChar(s[i]))
      return 0;
  }
  return 1;
}

// Looks for the pair "?>", which would end the instruction early. Starting at 1 keeps s[i - 1] in
// range and makes data shorter than two characters give false.
static Boolean containsQuestionLt(const Char *s, size_t n)
{
  for (size_t i = 1; i < n; i++)
    if (s[i - 1] == '?' && s[i] == '>')
      return 1;
  return 0;
}

static Char asciiLower(Char c)
{
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The data of an XML declaration: "xml", in any letter case, alone or
// followed by white space.
static bool isXmlDeclaration(const Char *s, size_t n)
{
  // The length tests come first, so s[3] is read only when it exists. "XML version" matches, but
  // "xml-stylesheet" does not, since its fourth character is a hyphen.
  return n >= 3 && asciiLower(s[0]) == 'x' && asciiLower(s[1]) == 'm'
         && asciiLower(s[2]) == 'l' && (n == 3 || isXmlS(s[3]));
}

// Printable ASCII that no attribute value escapes.
static bool isPlainToken(const StringC &token)
{
  for (size_t i = 0; i < token.size(); i++) {
    Char c = token[i];
    if (c <= ' ' || c >= 0x7F || c == '<' || c == '&' || c == '"')
      return false;
  }
  return true;
}

// An element without a type or a definition counts as ANY, so it gets ordinary start and end tags.
static ElementDefinition::DeclaredContent declaredContent(const ElementType *type)
{
  const ElementDefinition *def = type ? type->definition() : 0;
  return def ? def->declaredContent() : ElementDefinition::any;
}

MarkupWriter::MarkupWriter(const XmlOutputOptions &options, ContentWriter &content,
                           NameSpeller &names, InternalEntities &internal,
                           SourceLayout &layout, const XhtmlVocabulary &xhtml, Messenger &mgr)
: options_(options), content_(content), names_(names), internal_(internal), layout_(layout),
  xhtml_(xhtml), mgr_(mgr), tags_(names)
{
}


void MarkupWriter::startElement(const StartElementEvent &event)
{
  content_.setEventLocation(event.location());
  content_.endCdataSection();
  const ElementType *type = event.elementType();
  if (Utf8OutputCharStream *utf8 = content_.utf8Output())
    utf8->writeBytes(tags_.of(type, event.name()).start);
  else
    content_.os() << "<" << names_.elementName(type, event.name());
  const AttributeList &attributes = event.attributes();
  if (xhtml_.on())
    startXhtml(event);
  if (!layout_.on() || !writeTypedAttributes(type, event))
    for (size_t i = 0; i < attributes.size(); i++)
      outputAttribute(type, attributes, i);
  if (options_.nlInTag)
    content_.writeRecordEnd();
  ElementDefinition::DeclaredContent content = declaredContent(type);
  if (options_.cdata && content == ElementDefinition::cdata) {
    content_.startCdataMode();
    layout_.closeTag(">");
  }
  else if (options_.empty && content == ElementDefinition::empty && xhtml_.on())
    layout_.closeTag(" />");
  else if (options_.empty && content == ElementDefinition::empty)
    layout_.closeTag("/>");
  else
    layout_.closeTag(">");
}

// XHTML's namespace on the document element, and the tag read as typed.
void MarkupWriter::startXhtml(const StartElementEvent &event)
{
  if (!rootStarted_) {
    content_.writeAscii(" xmlns=\"");
    content_.os() << XhtmlVocabulary::namespaceName() << "\"";
    rootStarted_ = true;
  }
  typedValues_ = event.markupPtr() && typed_.read(*event.markupPtr(), event.attributes().nSpec());
}

void MarkupWriter::endElement(const EndElementEvent &event)
{
  content_.closeCdataSection();
  const ElementType *type = event.elementType();
  if (options_.empty && declaredContent(type) == ElementDefinition::empty)
    return;
  if (Utf8OutputCharStream *utf8 = content_.utf8Output()) {
    const std::string &bytes = tags_.of(type, event.name()).end;
    if (!layout_.on()) {
      utf8->writeBytes(bytes);
      return;
    }
    utf8->writeBytes(bytes.data(), bytes.size() - 1);
  }
  else
    content_.os() << "</" << names_.elementName(type, event.name());
  layout_.closeTag(">");
}

// Not in the start tag, and its default one that the DTD written declares:
// a default value or #FIXED, not #CURRENT, not an ID's (XML has none).
bool MarkupWriter::suppliedByDtd(const AttributeList &attributes, size_t i)
{
  // With a declared default of "x" and no value in the tag, this is true, and outputAttribute
  // leaves the attribute out when defaultAttributes is off. An #IMPLIED attribute has no default
  // value and gives false.
  const AttributeDefinition *def = attributes.def()->def(i);
  return !attributes.specified(i) && !attributes.current(i) && def->defaultValue(0)
         && !def->isId();
}

// What attribute `i`, left to its default, writes each time: nothing
// (implied, or left to the DTD), or its name and a value of printable
// ASCII; else it is written as any other (a #CURRENT value changes).
void MarkupWriter::settleDefault(const ElementType *elementType,
                                 const AttributeList &attributes, size_t i,
                                 TagBytes::Defaulted &slot)
{
  slot.state = TagBytes::Defaulted::unsettled;
  const AttributeValue *value = attributes.value(i);
  const Text *text;
  const StringC *string;
  AttributeValue::Type type = value ? value->info(text, string) : AttributeValue::implied;
  if (attributes.current(i))
    return;
  slot.state = TagBytes::Defaulted::known;
  if (type == AttributeValue::implied
      || (!options_.defaultAttributes && suppliedByDtd(attributes, i)))
    return;
  StringC chars;
  if (type == AttributeValue::cdata) {
    TextIter iter(*text);
    TextItem::Type item;
    const Char *p;
    size_t n;
    const Location *loc;
    while (iter.next(item, p, n, loc)) {
      if (item != TextItem::data && item != TextItem::cdata) {
        slot.state = TagBytes::Defaulted::unsettled;
        return;
      }
      chars.append(p, n);
    }
  }
  else
    chars = names_.tokenValue(*attributes.def()->def(i), *string);
  if (!isPlainToken(chars)) {
    slot.state = TagBytes::Defaulted::unsettled;
    return;
  }
  slot.bytes = tags_.attribute(elementType, attributes, i).substr(1);
  for (size_t k = 0; k < chars.size(); k++)
    slot.bytes += char(chars[k]);
  slot.bytes += '"';
}

// In the default conversion's path: kept inline there.
[[gnu::always_inline]] inline void
MarkupWriter::writeValue(const AttributeDefinition &def, AttributeValue::Type type,
                         const Text *text, const StringC *string, Char quote, bool defaulted,
                         const StringC *typed)
{
  if (type == AttributeValue::cdata)
    forEachTextItem(*text, [this, quote, defaulted](TextItem::Type item, const Char *p,
                                                    size_t length, const Location &loc) {
      if (item == TextItem::data || item == TextItem::cdata)
        content_.outputValue(p, length, quote);
      else if (item == TextItem::sdata)
        internal_.outputSdataInAttribute(p, length, loc, defaulted);
    });
  else {
    // A token value is what the parser took for one, not always a token:
    // escaped as any value, so that it stays inside its quotes, unless it
    // is plainly one.
    const StringC &token = typed ? *typed : names_.tokenValue(def, *string);
    if (isPlainToken(token))
      content_.writeText(token);
    else
      content_.outputValue(token.data(), token.size(), quote);
  }
}

// A specified value as writeValue() writes it, for the start tags written
// as typed (in their own file, where writeValue() is not inline).
void MarkupWriter::writeValueOutOfLine(const AttributeDefinition &def, AttributeValue::Type type,
                                       const Text *text, const StringC *string, Char quote,
                                       const StringC *typed)
{
  writeValue(def, type, text, string, quote, false, typed);
}

// Under -x xhtml, an ID, IDREF or NAME value as the author typed it (the
// start tag's markup has it), its blanks normalised as a token's; null
// where the parser's folded value is written.
const StringC *MarkupWriter::typedToken(const AttributeList &attributes, size_t i,
                                        const AttributeDefinition &def)
{
  if (!typedValues_ || !attributes.specified(i) || !XhtmlVocabulary::keepsTypedCase(def))
    return 0;
  const StringC &typed = typed_.specification(attributes.specIndex(i)).value;
  typedToken_.resize(0);
  for (size_t k = 0; k < typed.size(); k++) {
    bool blank = isXmlS(typed[k]) || typed[k] == 13 || typed[k] == 10;
    if (!blank)
      typedToken_ += typed[k];
    else if (typedToken_.size() > 0 && typedToken_[typedToken_.size() - 1] != ' ')
      typedToken_ += ' ';
  }
  if (typedToken_.size() > 0 && typedToken_[typedToken_.size() - 1] == ' ')
    typedToken_.resize(typedToken_.size() - 1);
  return &typedToken_;
}

void MarkupWriter::outputAttribute(const ElementType *elementType,
                                   const AttributeList &attributes, size_t i)
{
  Utf8OutputCharStream *fast = content_.utf8Output();
  if (fast && !attributes.specified(i)) {
    TagBytes::Defaulted &slot = tags_.defaulted(elementType, attributes, i);
    if (slot.state == TagBytes::Defaulted::unknown)
      settleDefault(elementType, attributes, i, slot);
    if (slot.state == TagBytes::Defaulted::known) {
      if (!slot.bytes.empty()) {
        if (options_.nlInTag)
          content_.writeRecordEnd();
        else
          fast->writeBytes(" ", 1);
        fast->writeBytes(slot.bytes);
      }
      return;
    }
  }
  const AttributeValue *value = attributes.value(i);
  if (!value)
    return;
  const Text *text;
  const StringC *string;
  AttributeValue::Type type = value->info(text, string);
  if (type == AttributeValue::implied
      || (!options_.defaultAttributes && suppliedByDtd(attributes, i)))
    return;
  // The name as " name=\"" (a record end before it under nl-in-tag).
  if (options_.nlInTag)
    content_.writeRecordEnd();
  const AttributeDefinition *def = attributes.def()->def(i);
  if (Utf8OutputCharStream *utf8 = content_.utf8Output()) {
    const std::string &bytes = tags_.attribute(elementType, attributes, i);
    size_t skip = options_.nlInTag ? 1 : 0;
    utf8->writeBytes(bytes.data() + skip, bytes.size() - skip);
  }
  else {
    OutputCharStream &os = content_.os();
    if (!options_.nlInTag)
      os << " ";
    os << names_.attributeName(*def, attributes.name(i)) << "=\"";
  }
  const StringC *typed = typedValues_ ? typedToken(attributes, i, *def) : 0;
  writeValue(*def, type, text, string, '"', !attributes.specified(i), typed);
  content_.writeAscii("\"");
  // XHTML wants the language as xml:lang too.
  if (xhtml_.on() && XhtmlVocabulary::isLang(attributes.name(i))) {
    content_.writeAscii(" xml:lang=\"");
    writeValue(*def, type, text, string, '"', !attributes.specified(i), typed);
    content_.writeAscii("\"");
  }
}

void MarkupWriter::pi(const PiEvent &event)
{
  content_.setEventLocation(event.location());
  const Char *s = event.data();
  size_t n = event.dataLength();
  // Written in XML's style (<?pagebreak?>): its "?" is XML's close.
  if (n > 0 && s[n - 1] == '?')
    n--;
  // Dropped without a message: XML reserves this target, so it cannot be written as a processing
  // instruction. The test must come before the name test, which "xml" would pass.
  if (isXmlDeclaration(s, n))
    ;
  else if (!startsWithXmlName(s, n)) {
    mgr_.setNextLocation(event.location());
    mgr_.message(ConvertMessages::piNoName);
  }
  else if (options_.piEscape) {
    // A PI holds no references: its line breaks stay line breaks.
    content_.os() << "<?";
    content_.outputEscaped(s, n, escMarkup | escInvalid);
    content_.os() << "?>";
  }
  else if (containsQuestionLt(s, n)) {
    mgr_.setNextLocation(event.location());
    mgr_.message(ConvertMessages::piQuestionLt);
  }
  else {
    content_.os() << "<?";
    content_.outputRaw(s, n);
    content_.os() << "?>";
  }
}

void MarkupWriter::variantKeyword(const Entity &entity, const Location &loc)
{
  if (!variants_.insert(&entity).second)
    return;
  // Its text, or an external entity's system identifier.
  StringC value;
  if (const InternalEntity *internal = entity.asInternalEntity())
    value = internal->string();
  else if (const StringC *systemId = entity.systemIdPointer())
    value = *systemId;
  mgr_.setNextLocation(loc);
  mgr_.message(ConvertMessages::variantChosen, StringMessageArg(entity.name()),
               StringMessageArg(value));
  // One that -i declared has no declaration to show.
  if (!entity.defLocation().origin().isNull()) {
    mgr_.setNextLocation(entity.defLocation());
    mgr_.message(ConvertMessages::variantDeclared, StringMessageArg(entity.name()));
  }
}

void MarkupWriter::commentDecl(const CommentDeclEvent &event)
{
  content_.setEventLocation(event.location());
  // The opening delimiter waits for the first comment, so a declaration without one, "<!>", writes
  // nothing. All the comments of one declaration are joined into a single XML comment.
  Boolean started = 0;
  Char last = 0;
  for (MarkupIter iter(event.markup()); iter.valid(); iter.advance()) {
    if (iter.type() != Markup::comment)
      continue;
    if (!started) {
      content_.os() << "<!--";
      started = 1;
    }
    // XML allows no "--" inside a comment: where two hyphens would meet
    // (across joined comments, or with a comment delimiter other than
    // "--"), a space goes between them.
    const Char *p = iter.charsPointer();
    const Char *end = p + iter.charsLength();
    // run marks the first character not yet written, and last is kept from one comment to the
    // next. For "a-" followed by "-b", the second hyphen meets the first across the join, and the
    // result is "a- -b".
    const Char *run = p;
    for (; p < end; last = *p++) {
      if (*p == '-' && last == '-') {
        content_.outputRaw(run, p - run);
        content_.os() << " ";
        run = p;
      }
    }
    content_.outputRaw(run, end - run);
  }
  if (started) {
    // A final hyphen would make the close "--->", which XML forbids, so "a-" becomes "<!--a- -->".
    if (last == '-')
      content_.os() << " ";
    content_.os() << "-->";
  }
}

#ifdef SP_NAMESPACE
}
#endif
