// The document's content: character data and its escaping, CDATA
// sections, elements and attributes, PIs, comments, marked sections.

#include "XmlOutputEventHandler.h"

#include "EncodabilityProbe.h"
#include "OutputFile.h"
#include "XmlChars.h"
#include "XmlOutputCommon.h"
#include "XmlOutputMessages.h"

#include "Attribute.h"
#include "ElementType.h"
#include "Markup.h"
#include "MessageArg.h"
#include "Text.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// How much character data is gathered before it is written.
static const size_t pendingTextLimit = 8192;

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
  return n >= 3 && asciiLower(s[0]) == 'x' && asciiLower(s[1]) == 'm'
         && asciiLower(s[2]) == 'l' && (n == 3 || isXmlS(s[3]));
}

// Text.

// The hot path of the whole program: one call per word of the document.
void XmlOutputEventHandler::data(DataEvent *event)
{
  if (unsettledSpans_ > 0)
    placeData(*event);
  const Entity *entity;
  if (!options_.expInt && (entity = event->entity()) != 0)
    outputCdataEntityReference(*event, *entity);
  else if (useCdata_) {
    eventLoc_ = &event->location();
    outputCdata(event->data(), event->dataLength());
  }
  else {
    if (pendingText_.size() == 0)
      pendingLoc_ = event->location();
    pendingText_.append(event->data(), event->dataLength());
    if (pendingText_.size() >= pendingTextLimit)
      flushPendingText();
  }
  delete event;
}

// The text of an internal CDATA entity, kept as a reference: declared once.
void XmlOutputEventHandler::outputCdataEntityReference(const DataEvent &event,
                                                       const Entity &entity)
{
  eventLoc_ = &event.location();
  const StringC &name = entity.name();
  os() << "&" << name << ";";
  if (beginSideDeclaration(name)) {
    os() << "<!ENTITY " << name << " \"";
    outputData(event.data(), event.dataLength(), 1, 0);
    os() << "\">";
    os().put(RE);
    endSideDeclaration();
  }
}

void XmlOutputEventHandler::flushPendingText()
{
  // Swapped out first: writing it goes through os() again.
  pendingText_.swap(flushingText_);
  eventLoc_ = &pendingLoc_;
  outputData(flushingText_.data(), flushingText_.size(), 0, 0);
  flushingText_.resize(0);
}

void XmlOutputEventHandler::outputData(const Char *s, size_t n, Boolean inLit,
                                       Boolean inSuperLit)
{
  unsigned mask = escMarkup | escInvalid;
  if (inLit)
    mask |= escQuot | escWhite;
  else if (os_ == stdOut_)
    mask |= escLf;
  if (inSuperLit)
    mask |= escApos;
  if (os_ == intEnts_)
    mask |= escPercent;
  outputEscaped(s, n, mask);
}

// Text written as it stands, but for characters XML cannot hold.
void XmlOutputEventHandler::outputRaw(const Char *s, size_t n)
{
  outputEscaped(s, n, escInvalid);
}

// Writes whole runs of ordinary characters at a time; only the characters
// that `mask` selects are looked at one by one.
void XmlOutputEventHandler::outputEscaped(const Char *s, size_t n, unsigned mask)
{
  os();
  const Char *end = s + n;
  for (const Char *p = s; p < end; p++) {
    p += fastOs_ ? fastOs_->writeOrdinary(p, end - p, mask)
                 : writeOrdinary(p, end - p, mask);
    if (p < end)
      outputSpecial(p, end, mask);
  }
}

size_t XmlOutputEventHandler::writeOrdinary(const Char *s, size_t n, unsigned mask)
{
  size_t k = 0;
  while (k < n && isOrdinary(s[k], mask))
    k++;
  if (k > 0)
    os_->write(s, k);
  return k;
}

// The character at `p`, which `mask` asks to escape or leave out.
void XmlOutputEventHandler::outputSpecial(const Char *p, const Char *end, unsigned mask)
{
  switch (*p) {
  case '&':
    if ((mask & escMarkup) || p + 1 == end || !startsXmlReference(p[1]))
      os() << "&amp;";
    else
      os().put(*p);
    break;
  case '<':
    os() << "&lt;";
    break;
  case '>':
    os() << "&gt;";
    break;
  case '"':
    os() << "&quot;";
    break;
  case '\'':
    os() << ((mask & escApos) ? "&apos;" : "&#39;");
    break;
  case '%':
  case 9:
  case 10:
  case 13:
    outputCharRef(*p);
    break;
  default:
    noteOmittedChar(*p);
    break;
  }
}

void XmlOutputEventHandler::outputCharRef(Char c)
{
  escape(os(), c);
}

void XmlOutputEventHandler::noteOmittedChar(Char c)
{
  if (omittedCharReported_)
    return;
  omittedCharReported_ = 1;
  if (eventLoc_)
    app_->setNextLocation(*eventLoc_);
  app_->message(XmlOutputMessages::charNotAllowed, NumberMessageArg(c));
}

Boolean XmlOutputEventHandler::encodable(Char c)
{
  return c < 128 || !probe_ || probe_->encodable(c);
}

void XmlOutputEventHandler::outputCdata(const Char *s, size_t n)
{
  os();
  if (!inCdata_) {
    os() << "<![CDATA[";
    inCdata_ = 1;
  }
  const Char *end = s + n;
  const Char *run = s;
  for (const Char *p = s; p < end; p++) {
    Char c = *p;
    if (c == ']') {
      if (nCdataEndMatched_ < 2)
        nCdataEndMatched_++;
      continue;
    }
    if (c == '>') {
      if (nCdataEndMatched_ == 2) {
        writeRun(run, p - run);
        os() << "]]><![CDATA[";
        run = p;
      }
      nCdataEndMatched_ = 0;
      continue;
    }
    nCdataEndMatched_ = 0;
    // A character reference means nothing inside a section: write it
    // between two sections.
    bool invalid = isNonXmlChar(c);
    bool needsRef = !invalid && ((c == LF && os_ == stdOut_) || !encodable(c));
    if (!invalid && !needsRef)
      continue;
    writeRun(run, p - run);
    run = p + 1;
    if (invalid)
      noteOmittedChar(c);
    else {
      os() << "]]>";
      outputCharRef(c);
      os() << "<![CDATA[";
    }
  }
  if (end > run)
    writeRun(run, end - run);
}

void XmlOutputEventHandler::closeCdataSection()
{
  useCdata_ = 0;
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
}

// Elements and attributes.

const StringC &XmlOutputEventHandler::generalName(const StringC &name,
                                                  StringC &buf)
{
  if (!options_.lower || !namecaseGeneral_ || name.size() == 0)
    return name;
  size_t i = 0;
  for (; i < name.size(); i++)
    if (lowerSubst_[name[i]] != name[i])
      break;
  if (i == name.size())
    return name;
  buf = name;
  for (; i < buf.size(); i++)
    buf[i] = lowerSubst_[buf[i]];
  return buf;
}

// A name that the parser made up for an undeclared element or attribute
// has no original spelling; it keeps its delivered one.
const StringC &XmlOutputEventHandler::elementName(const ElementType *type,
                                                  const StringC &name)
{
  if (options_.preserveCase && type && type->origName().size() > 0)
    return type->origName();
  return generalName(name, nameBuf_);
}

Boolean XmlOutputEventHandler::equalsIgnoreCase(const StringC &str1,
                                                const StringC &str2)
{
  if (str1.size() != str2.size())
    return 0;
  for (size_t i = 0; i < str1.size(); i++)
    if (lowerSubst_[str1[i]] != lowerSubst_[str2[i]])
      return 0;
  return 1;
}

static ElementDefinition::DeclaredContent declaredContent(const ElementType *type)
{
  const ElementDefinition *def = type ? type->definition() : 0;
  return def ? def->declaredContent() : ElementDefinition::any;
}

void XmlOutputEventHandler::startElement(StartElementEvent *event)
{
  placeEvent(otherEvent, event->location());
  eventLoc_ = &event->location();
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  elementDepth_++;
  os() << "<" << elementName(event->elementType(), event->name());
  const AttributeList &attributes = event->attributes();
  for (size_t i = 0; i < attributes.size(); i++)
    outputAttribute(attributes, i);
  if (options_.nlInTag)
    os().put(RE);
  ElementDefinition::DeclaredContent content = declaredContent(event->elementType());
  if (options_.cdata && content == ElementDefinition::cdata) {
    useCdata_ = 1;
    os() << ">";
  }
  else if (options_.empty && content == ElementDefinition::empty)
    os() << "/>";
  else
    os() << ">";
  delete event;
}

void XmlOutputEventHandler::endElement(EndElementEvent *event)
{
  closeCdataSection();
  if (!(options_.empty
        && declaredContent(event->elementType()) == ElementDefinition::empty))
    os() << "</" << elementName(event->elementType(), event->name()) << ">";
  // After the tag: the end of a pending entity's last element completes it.
  noteElementEnd();
  delete event;
}

void XmlOutputEventHandler::outputAttribute(const AttributeList &attributes,
                                            size_t i)
{
  const AttributeValue *value = attributes.value(i);
  if (!value)
    return;
  const Text *text;
  const StringC *string;
  AttributeValue::Type type = value->info(text, string);
  if (type == AttributeValue::implied)
    return;
  if (options_.nlInTag)
    os().put(RE);
  else
    os() << " ";
  const AttributeDefinition *def = attributes.def()->def(i);
  if (options_.preserveCase && def->origName().size() > 0)
    os() << def->origName();
  else
    os() << generalName(attributes.name(i), nameBuf_);
  os() << "=\"";
  if (type == AttributeValue::cdata) {
    TextIter iter(*text);
    TextItem::Type itemType;
    const Char *p;
    size_t length;
    const Location *loc;
    while (iter.next(itemType, p, length, loc)) {
      switch (itemType) {
      case TextItem::data:
      case TextItem::cdata:
        outputData(p, length, 1, 0);
        break;
      case TextItem::sdata:
        outputSdataInAttribute(p, length, *loc);
        break;
      default:
        break;
      }
    }
  }
  else if (def->isEntity())
    os() << *string;
  else if (!options_.preserveCase)
    os() << generalName(*string, nameBuf_);
  else {
    const Vector<StringC> *tokens = def->getOrigTokens();
    if (!tokens)
      os() << *string;
    else {
      // No original spelling to match (the library keeps none for
      // NOTATION groups): the value is written as without preserve-case.
      Boolean matched = 0;
      for (size_t t = 0; t < tokens->size(); t++)
        if (equalsIgnoreCase((*tokens)[t], *string)) {
          os() << (*tokens)[t];
          matched = 1;
        }
      if (!matched)
        os() << generalName(*string, nameBuf_);
    }
  }
  os() << "\"";
}

// Processing instructions, comments, marked sections.

void XmlOutputEventHandler::pi(PiEvent *event)
{
  placeEvent(otherEvent, event->location());
  eventLoc_ = &event->location();
  const Char *s = event->data();
  size_t n = event->dataLength();
  if (isXmlDeclaration(s, n))
    ;
  else if (!startsWithXmlName(s, n)) {
    app_->setNextLocation(event->location());
    app_->message(XmlOutputMessages::piNoName);
  }
  else if (options_.piEscape) {
    // A PI holds no references: its line breaks stay line breaks.
    os() << "<?";
    outputEscaped(s, n, escMarkup | escInvalid);
    os() << "?>";
  }
  else if (containsQuestionLt(s, n)) {
    app_->setNextLocation(event->location());
    app_->message(XmlOutputMessages::piQuestionLt);
  }
  else {
    os() << "<?";
    outputRaw(s, n);
    os() << "?>";
  }
  delete event;
}

void XmlOutputEventHandler::commentDecl(CommentDeclEvent *event)
{
  if (inDtd_ || !options_.comment) {
    delete event;
    return;
  }
  placeEvent(otherEvent, event->location());
  eventLoc_ = &event->location();
  Boolean started = 0;
  Char last = 0;
  for (MarkupIter iter(event->markup()); iter.valid(); iter.advance()) {
    if (iter.type() != Markup::comment)
      continue;
    if (!started) {
      os() << "<!--";
      started = 1;
    }
    // XML allows no "--" inside a comment: where two hyphens would meet
    // (across joined comments, or with a comment delimiter other than
    // "--"), a space goes between them.
    const Char *p = iter.charsPointer();
    const Char *end = p + iter.charsLength();
    const Char *run = p;
    for (; p < end; last = *p++) {
      if (*p == '-' && last == '-') {
        outputRaw(run, p - run);
        os() << " ";
        run = p;
      }
    }
    outputRaw(run, end - run);
  }
  if (started) {
    if (last == '-')
      os() << " ";
    os() << "-->";
  }
  delete event;
}

void XmlOutputEventHandler::markedSectionStart(MarkedSectionStartEvent *event)
{
  if (options_.cdata && event->status() == MarkedSectionEvent::cdata)
    useCdata_ = 1;
  delete event;
}

void XmlOutputEventHandler::markedSectionEnd(MarkedSectionEndEvent *event)
{
  if (event->status() == MarkedSectionEvent::cdata)
    closeCdataSection();
  delete event;
}

#ifdef SP_NAMESPACE
}
#endif
