#include "entities/InternalEntities.h"
#include "core/Ascii.h"
#include "entities/EntityMessages.h"

#include "text/ContentWriter.h"
#include "text/NameSpeller.h"
#include "entities/SdataCharTable.h"
#include "text/XmlChars.h"
#include "text/XmlOutputCommon.h"

#include "Entity.h"
#include "MessageArg.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// A literal delimited by double quotes in a declaration, where "%" would
// start a parameter entity; with an apostrophe-delimited one around it.
static const unsigned declarationLiteral
  = escMarkup | escInvalid | escQuot | escWhite | escPercent;

InternalEntities::InternalEntities(const XmlOutputOptions &options,
                                   const SdataCharTable *sdataChars,
                                   ContentWriter &content, NameSpeller &names)
: options_(options), sdataChars_(sdataChars), content_(content), names_(names)
{
}

Boolean InternalEntities::checkFirstSeen(const StringC &name)
{
  if (entTable_.lookup(name))
    return 0;
  entTable_.insert(new Named(name));
  return 1;
}

// Whether an entry of "intEntities.dtf" is to be written for `name`: at
// its first reference, unless XML predefines it.
Boolean InternalEntities::declares(const StringC &name)
{
  return checkFirstSeen(name) && !isPredefinedName(name);
}

// The end of an entry; written out at once, so that the file holds every
// declaration made so far.
void InternalEntities::endDeclaration()
{
  decls_.stream().put(RE);
  decls_.stream().flush();
}

Boolean InternalEntities::isPredefinedName(const StringC &name)
{
  return equalsAscii(name, "lt") || equalsAscii(name, "gt")
         || equalsAscii(name, "amp") || equalsAscii(name, "apos")
         || equalsAscii(name, "quot");
}

void InternalEntities::outputCdataEntityReference(const DataEvent &event,
                                                  const Entity &entity)
{
  content_.setEventLocation(event.location());
  const StringC &name = names_.entityName(entity.name());
  if (isPredefinedName(name)) {
    content_.outputData(event.data(), event.dataLength(), 0, 0);
    return;
  }
  content_.os() << "&" << name << ";";
  if (declares(name)) {
    decls_.stream() << "<!ENTITY " << name << " \"";
    decls_.writeEscaped(event.data(), event.dataLength(), declarationLiteral, &content_);
    decls_.stream() << "\">";
    endDeclaration();
  }
}

void InternalEntities::outputSdataInAttribute(const Char *p, size_t length,
                                              const Location &loc, bool defaulted)
{
  inDefault_ = defaulted;
  const Origin *origin = loc.origin().pointer();
  const EntityOrigin *entityOrigin = origin ? origin->asEntityOrigin() : 0;
  const Entity *entity = entityOrigin ? entityOrigin->entity() : 0;
  if (!entity)
    content_.outputData(p, length, 1, 0);
  else
    outputSdata(entity->name(), p, length, 1);
  inDefault_ = false;
}

// In an attribute value (`inLit`) a processing instruction is text of the
// value, and so escaped.
void InternalEntities::outputSdata(const StringC &entityName, const Char *text,
                                   size_t length, Boolean inLit)
{
  const StringC &name = names_.entityName(entityName);
  // One written as a processing instruction cannot be referred to in an
  // attribute value (XML allows no "<" there): its text stands in place.
  bool asPi = options_.sdataAsPis && !sdataCharacters(sdataChars_, text, length);
  if (options_.expandInternal || isPredefinedName(name) || (inLit && asPi)) {
    outputSdataInPlace(name, text, length, inLit);
    return;
  }
  content_.os() << "&" << name << ";";
  if (!options_.sdataAsPis && !sdataCharacters(sdataChars_, text, length))
    notePlaceholder(name);
  if (!declares(name))
    return;
  OutputCharStream &os = decls_.stream();
  os << "<!ENTITY " << name;
  if (const StringC *chars = sdataCharacters(sdataChars_, text, length)) {
    os << " \"";
    outputCharacterReferences(os, *chars);
    os << "\">";
  }
  else if (asPi) {
    // A processing instruction in an apostrophe-delimited literal.
    os << "  '<?sdataEntity " << name << " ";
    decls_.writeEscaped(text, length, escMarkup | escInvalid | escApos | escPercent | escLf,
                        &content_);
    os << " ?>'>";
  }
  else {
    os << " \"";
    decls_.writeEscaped(text, length, declarationLiteral, &content_);
    os << "\"> <!-- originally sdata entity -->";
  }
  endDeclaration();
}

void InternalEntities::notePlaceholder(const StringC &name)
{
  if (!sdataChars_)
    return;
  Placeholder &placeholder = placeholders_[std::basic_string<Char>(name.data(), name.size())];
  placeholder.count++;
  if (inDefault_)
    placeholder.inDefaults++;
}

// The names of one kind, with their counts: those referred to only in
// values left to their defaults, or the others. The list stays readable:
// the first names, then how many more.
void InternalEntities::appendPlaceholders(bool inDefaults, StringC &list) const
{
  static const size_t listed = 20;
  size_t n = 0, more = 0;
  for (const auto &entry : placeholders_) {
    const Placeholder &placeholder = entry.second;
    if ((placeholder.inDefaults == placeholder.count) != inDefaults)
      continue;
    if (n == listed) {
      more++;
      continue;
    }
    if (n++ > 0)
      appendAscii(list, ", ");
    list.append(entry.first.data(), entry.first.size());
    appendAscii(list, " (");
    appendAscii(list, std::to_string(placeholder.count).c_str());
    appendAscii(list, ")");
  }
  if (more > 0) {
    appendAscii(list, ", and ");
    appendAscii(list, std::to_string(more).c_str());
    appendAscii(list, " more");
  }
}

void InternalEntities::reportPlaceholders(Messenger &mgr)
{
  StringC text, defaults;
  appendPlaceholders(false, text);
  appendPlaceholders(true, defaults);
  if (text.size() > 0)
    mgr.message(EntityMessages::sdataPlaceholders, StringMessageArg(text));
  if (defaults.size() > 0)
    mgr.message(EntityMessages::sdataInDefaults, StringMessageArg(defaults));
}

// In an attribute value (`inLit`) a processing instruction is text of the
// value, and so escaped.
void InternalEntities::outputSdataInPlace(const StringC &name, const Char *text,
                                          size_t length, Boolean inLit)
{
  const StringC *chars;
  if ((chars = sdataCharacters(sdataChars_, text, length)) != 0) {
    if (inLit)
      content_.outputData(chars->data(), chars->size(), inLit, 0);
    else
      content_.gatherChars(*chars);
  }
  else if (!options_.sdataAsPis) {
    notePlaceholder(name);
    content_.outputData(text, length, inLit, 0);
  }
  else {
    if (inLit)
      content_.os() << "&lt;?sdataEntity " << name << " &quot;";
    else
      content_.os() << "<?sdataEntity " << name << " ";
    content_.outputData(text, length, inLit, 0);
    content_.os() << (inLit ? "&quot; ?&gt;" : " ?>");
  }
}

// An entity value keeps its references; what would end the literal, start
// a parameter entity, or stand as a bare "&" is written as a reference.
// SGML's character references by function name, as XML's by number.
static const char *functionCharRef(const Char *name, size_t n)
{
  static const struct { const char *name, *ref; } functions[] = {
    { "RE", "#10" }, { "RS", "" }, { "SPACE", "#32" }, { "TAB", "#9" },
  };
  for (const auto &f : functions) {
    size_t k = 0;
    while (k < n && f.name[k] && Char((unsigned char)f.name[k]) == (name[k] & ~0x20u))
      k++;
    if (k == n && !f.name[k])
      return f.ref;
  }
  return 0;
}

StringC InternalEntities::withXmlReferences(const StringC &sgml)
{
  StringC xml;
  size_t n = sgml.size();
  for (size_t i = 0; i < n; i++) {
    if (sgml[i] != '&' || i + 1 >= n) {
      xml += sgml[i];
      continue;
    }
    size_t j = i + 1;
    bool character = sgml[j] == '#';
    if (character)
      j++;
    if (j >= n || (!isXmlNameStartChar(sgml[j]) && !(character && sgml[j] >= '0' && sgml[j] <= '9'))) {
      xml += sgml[i];
      continue;
    }
    bool number = character && sgml[j] >= '0' && sgml[j] <= '9';
    size_t end = j;
    while (end < n && (number ? sgml[end] >= '0' && sgml[end] <= '9' : isXmlNameChar(sgml[end])))
      end++;
    const char *function = character && !number ? functionCharRef(sgml.data() + j, end - j) : 0;
    if (function && !*function)
      ;
    else if (function) {
      xml += '&';
      appendAscii(xml, function);
      xml += ';';
    }
    else {
      xml.append(sgml.data() + i, end - i);
      xml += ';';
    }
    // The reference's own end, ";" or a record end it swallows.
    i = end < n && (sgml[end] == ';' || sgml[end] == RE) ? end : end - 1;
  }
  return xml;
}

void InternalEntities::declareInternalEntity(const StringC &entityName, const StringC &text)
{
  const StringC &name = names_.entityName(entityName);
  if (!declares(name))
    return;
  char quote = getQuoteMark(&text);
  unsigned mask = escInvalid | escPercent | escBareAmp | escLf;
  if (quote == '\'')
    mask |= escAposRef;
  decls_.stream() << "<!ENTITY " << name << " " << quote;
  decls_.writeEscaped(text, mask, &content_);
  decls_.stream() << quote << " >";
  endDeclaration();
}

#ifdef SP_NAMESPACE
}
#endif
