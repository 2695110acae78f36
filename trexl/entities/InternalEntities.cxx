#include "entities/InternalEntities.h"

#include "text/ContentWriter.h"
#include "entities/SdataCharTable.h"
#include "text/XmlChars.h"
#include "text/XmlOutputCommon.h"

#include "Entity.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

static bool equalsAscii(const StringC &s, const char *ascii)
{
  size_t i = 0;
  for (; ascii[i]; i++)
    if (i >= s.size() || s[i] != Char((unsigned char)ascii[i]))
      return false;
  return i == s.size();
}

InternalEntities::InternalEntities(const XmlOutputOptions &options,
                                   const SdataCharTable *sdataChars,
                                   ContentWriter &content)
: options_(options), sdataChars_(sdataChars), content_(content), intEnts_(0)
{
}

Boolean InternalEntities::checkFirstSeen(const StringC &name)
{
  if (entTable_.lookup(name))
    return 0;
  entTable_.insert(new Named(name));
  return 1;
}

// Starts an entry in "intEntities.dtf" when `name` is met for the first
// time and XML does not predefine it; the entry is written through os().
Boolean InternalEntities::beginSideDeclaration(const StringC &name)
{
  if (!checkFirstSeen(name) || isPredefinedName(name))
    return 0;
  content_.pushOutput(intEnts_);
  return 1;
}

void InternalEntities::endSideDeclaration()
{
  content_.popOutput();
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
  const StringC &name = entity.name();
  if (isPredefinedName(name)) {
    content_.outputData(event.data(), event.dataLength(), 0, 0);
    return;
  }
  content_.os() << "&" << name << ";";
  if (beginSideDeclaration(name)) {
    content_.os() << "<!ENTITY " << name << " \"";
    content_.outputData(event.data(), event.dataLength(), 1, 0);
    content_.os() << "\">";
    content_.os().put(RE);
    endSideDeclaration();
  }
}

void InternalEntities::outputSdataInAttribute(const Char *p, size_t length,
                                              const Location &loc)
{
  const Origin *origin = loc.origin().pointer();
  const EntityOrigin *entityOrigin = origin ? origin->asEntityOrigin() : 0;
  const Entity *entity = entityOrigin ? entityOrigin->entity() : 0;
  if (!entity)
    content_.outputData(p, length, 1, 0);
  else
    outputSdata(entity->name(), p, length, 1);
}

// In an attribute value (`inLit`) a processing instruction is text of the
// value, and so escaped.
void InternalEntities::outputSdata(const StringC &name, const Char *text,
                                   size_t length, Boolean inLit)
{
  if (options_.expandInternal || isPredefinedName(name)) {
    outputSdataInPlace(name, text, length, inLit);
    return;
  }
  content_.os() << "&" << name << ";";
  if (!beginSideDeclaration(name))
    return;
  const StringC *chars;
  if ((chars = sdataCharacters(text, length)) != 0)
    declareSdataChars(name, *chars);
  else if (options_.sdataAsPis) {
    content_.os() << "<!ENTITY " << name << "  '<?sdataEntity " << name
                  << (inLit ? " \"" : " ");
    content_.outputData(text, length, inLit, 1);
    content_.os() << (inLit ? "\" ?>'>" : " ?>'>");
    content_.os().put(RE);
  }
  else {
    content_.os() << "<!ENTITY " << name << " \"";
    content_.outputData(text, length, 1, 0);
    content_.os() << "\"> <!-- originally sdata entity -->";
    content_.os().put(RE);
  }
  endSideDeclaration();
}

// In an attribute value (`inLit`) a processing instruction is text of the
// value, and so escaped.
void InternalEntities::outputSdataInPlace(const StringC &name, const Char *text,
                                          size_t length, Boolean inLit)
{
  const StringC *chars;
  if ((chars = sdataCharacters(text, length)) != 0) {
    if (inLit)
      content_.outputData(chars->data(), chars->size(), inLit, 0);
    else
      content_.gatherChars(*chars);
  }
  else if (!options_.sdataAsPis)
    content_.outputData(text, length, inLit, 0);
  else {
    if (inLit)
      content_.os() << "&lt;?sdataEntity " << name << " &quot;";
    else
      content_.os() << "<?sdataEntity " << name << " ";
    content_.outputData(text, length, inLit, 0);
    content_.os() << (inLit ? "&quot; ?&gt;" : " ?>");
  }
}

// The characters an SDATA text stands for, when they are to be written.
const StringC *InternalEntities::sdataCharacters(const Char *text, size_t length)
{
  if (!options_.sdataAsChars || options_.sdataAsPis || !sdataChars_)
    return 0;
  return sdataChars_->characters(text, length);
}

void InternalEntities::declareSdataChars(const StringC &name, const StringC &chars)
{
  OutputCharStream &os = content_.os();
  os << "<!ENTITY " << name << " \"";
  outputCharacterReferences(os, chars);
  os << "\">";
  os.put(RE);
}

void InternalEntities::declareInternalEntity(const StringC &name, const StringC &text)
{
  if (!beginSideDeclaration(name))
    return;
  char quote = getQuoteMark(&text);
  content_.os() << "<!ENTITY " << name << " " << quote;
  outputEntityLiteral(text, quote);
  content_.os() << quote << " >";
  content_.os().put(RE);
  endSideDeclaration();
}

// An entity value keeps its references; what would end the literal, start
// a parameter entity, or stand as a bare "&" is written as a reference.
void InternalEntities::outputEntityLiteral(const StringC &text, char quote)
{
  unsigned mask = escInvalid | escPercent | escBareAmp | escLf;
  if (quote == '\'')
    mask |= escAposRef;
  content_.outputEscaped(text.data(), text.size(), mask);
}

#ifdef SP_NAMESPACE
}
#endif
