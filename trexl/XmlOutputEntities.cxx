// Entity references (SDATA, external data, subdocuments, defaulted) and
// the input sources where preserved entities begin and end.

#include "XmlOutputEventHandler.h"

#include "Fatal.h"
#include "SdataCharTable.h"
#include "XmlOutputCommon.h"
#include "XmlOutputMessages.h"

#include "Entity.h"
#include "InputSource.h"
#include "Location.h"
#include "MessageArg.h"
#include "ParserApp.h"
#include "SgmlParser.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Deeper than any real document nests subdocuments; stops a subdocument
// that refers to itself before the stack runs out.
static const unsigned maxSubdocDepth = 64;

void XmlOutputEventHandler::outputSdataInAttribute(const Char *p, size_t length,
                                                   const Location &loc)
{
  // The text item's location leads back to the entity whose reference produced it. When no entity
  // is found there is no name to refer to, so the text is written as ordinary attribute data.
  const Origin *origin = loc.origin().pointer();
  const EntityOrigin *entityOrigin = origin ? origin->asEntityOrigin() : 0;
  const Entity *entity = entityOrigin ? entityOrigin->entity() : 0;
  if (!entity)
    outputData(p, length, 1, 0);
  else
    outputSdata(entity->name(), p, length, 1);
}

void XmlOutputEventHandler::sdataEntity(SdataEntityEvent *event)
{
  placeEvent(otherEvent, event->location());
  // noteOmittedChar reports at this location if the text holds a character XML cannot carry. It
  // points into the event, as does the text, so the event is deleted last.
  eventLoc_ = &event->location();
  outputSdata(event->entity()->name(), event->data(), event->dataLength(), 0);
  delete event;
}

// An SDATA reference in content or, with `inLit`, in an attribute value,
// where a processing instruction is text of the value and so escaped.
void XmlOutputEventHandler::outputSdata(const StringC &name, const Char *text,
                                        size_t length, Boolean inLit)
{
  const StringC *chars;
  // Expanded in place, the text takes the first form that applies: mapped characters, plain text,
  // or a processing instruction. sdataCharacters returns null when `sdataAsPi` is set, so that
  // option is never overridden by a mapping.
  if (options_.expInt) {
    if ((chars = sdataCharacters(text, length)) != 0)
      outputData(chars->data(), chars->size(), inLit, 0);
    else if (!options_.sdataAsPi)
      outputData(text, length, inLit, 0);
    else {
      // For an entity x with text [x], an attribute value gets &lt;?sdataEntity x &quot;[x]&quot;
      // ?&gt; while content gets a real processing instruction without the quotes.
      if (inLit)
        os() << "&lt;?sdataEntity " << name << " &quot;";
      else
        os() << "<?sdataEntity " << name << " ";
      outputData(text, length, inLit, 0);
      os() << (inLit ? "&quot; ?&gt;" : " ?>");
    }
    return;
  }
  // The reference goes into the document before output turns to the declaration. Once
  // beginSideDeclaration succeeds, each branch must run on to endSideDeclaration, or later content
  // would follow the declaration instead.
  os() << "&" << name << ";";
  if (!beginSideDeclaration(name))
    return;
  if ((chars = sdataCharacters(text, length)) != 0)
    declareSdataChars(name, *chars);
  else if (options_.sdataAsPi) {
    // The entity value is delimited by apostrophes because the instruction may contain double
    // quotes. That is why outputData gets 1 for `inSuperLit`: an apostrophe in the text becomes
    // &apos; and cannot end the value.
    os() << "<!ENTITY " << name << "  '<?sdataEntity " << name << (inLit ? " \"" : " ");
    outputData(text, length, inLit, 1);
    os() << (inLit ? "\" ?>'>" : " ?>'>");
    os().put(RE);
  }
  else {
    os() << "<!ENTITY " << name << " \"";
    // Escaped as literal text whatever `inLit` says, since the declaration itself puts it between
    // double quotes.
    outputData(text, length, 1, 0);
    os() << "\"> <!-- originally sdata entity -->\n";
  }
  endSideDeclaration();
}

// The characters an SDATA text stands for, when they are to be written.
const StringC *XmlOutputEventHandler::sdataCharacters(const Char *text, size_t length)
{
  // Null tells outputSdata to fall back to the raw text or the processing instruction.
  if (!options_.sdataAsChars || options_.sdataAsPi || !sdataChars_)
    return 0;
  return sdataChars_->characters(text, length);
}

// As the XML versions of the ISO sets declare them: every character as a
// reference, and the characters that are markup in the replacement text
// escaped twice, since a single reference is expanded when the
// declaration is read.
void XmlOutputEventHandler::declareSdataChars(const StringC &name, const StringC &chars)
{
  os() << "<!ENTITY " << name << " \"";
  for (size_t i = 0; i < chars.size(); i++) {
    Char c = chars[i];
    // '<' is 60 and is written &#38;#60; here. Reading the declaration turns &#38; into an
    // ampersand, which leaves &#60; as the replacement text, and that yields a literal '<' at the
    // reference instead of opening a tag.
    if (c == '<' || c == '&')
      os() << "&#38;#" << (unsigned long)c << ";";
    else {
      static const char hex[] = "0123456789ABCDEF";
      os() << "&#x";
      // At least four hex digits, at most six, which covers up to 10FFFF. A9 is written 00A9; for
      // 1D504 the shift by 16 leaves 1, so a fifth digit is added, and the shift by 20 leaves 0,
      // which ends the loop.
      int digits = 4;
      while (digits < 6 && (c >> (4 * digits)) != 0)
        digits++;
      // The counter is signed because the loop ends when it drops below zero.
      for (int d = digits - 1; d >= 0; d--)
        os().put(Char(hex[(c >> (4 * d)) & 0xF]));
      os() << ";";
    }
  }
  os() << "\">\n";
}

void XmlOutputEventHandler::externalDataEntity(ExternalDataEntityEvent *event)
{
  fatal(XmlOutputMessages::externalDataEntityReference, event->entity()->name(),
        event->location());
}

void XmlOutputEventHandler::subdocEntity(SubdocEntityEvent *event)
{
  const SubdocEntity *entity = event->entity();
  if (options_.expExt) {
    // The main document is at depth 0, so 64 levels of nesting are accepted and the next is
    // refused.
    if (subdocDepth_ >= maxSubdocDepth)
      fatal(XmlOutputMessages::subdocNestingTooDeep, entity->name(),
            event->location());
    SgmlParser::Params params;
    params.subdocInheritActiveLinkTypes = 1;
    params.subdocReferenced = 1;
    params.origin = event->entityOrigin()->copy();
    // The cast is unchecked: `app_` must really be a ParserApp whenever external entities are
    // expanded.
    params.parent = &static_cast<ParserApp *>(app_)->parser();
    params.sysid = entity->externalId().effectiveSystemId();
    params.entityType = SgmlParser::Params::subdoc;
    SgmlParser parser(params);
    // The nested prolog must not write a second document type declaration.
    subdocDepth_++;
    // The nested parser sends its events to this same handler, so the subdocument's content lands
    // where the reference stood. A subdocument inside it comes back through this method, with the
    // depth already raised.
    parser.parseAll(*this);
    subdocDepth_--;
  }
  else {
    placeEvent(otherEvent, event->location());
    os() << "&" << entity->name() << ";";
  }
  delete event;
}

void XmlOutputEventHandler::entityDefaulted(EntityDefaultedEvent *event)
{
  if (options_.reportEnts) {
    // Internal entities, and external ones without a system identifier, pass without a report.
    const ExternalEntity *entity = event->entity().asExternalEntity();
    if (entity && entity->systemIdPointer()) {
      placeEvent(otherEvent, event->location());
      os() << "<?entityResolved " << *entity->systemIdPointer() << " ?>";
    }
  }
  delete event;
}

// Input sources: where preserved entities begin and end.

static void findEntity(InputSource *in, const EntityDecl *&decl, const Entity *&entity)
{
  // Both results are null when the source has no origin or was not opened for an entity; the
  // callers then write at most a report.
  const Origin *origin = in->currentLocation().origin().pointer();
  decl = origin ? origin->entityDecl() : 0;
  entity = origin ? origin->entity() : 0;
}

static void outputIdOrNull(OutputCharStream &os, const StringC *id)
{
  // The word NULL keeps an absent identifier distinct from one that is present but empty.
  if (id)
    os << *id;
  else
    os << "NULL";
}

void XmlOutputEventHandler::inputOpened(InputSource *in)
{
  const EntityDecl *decl;
  const Entity *entity;
  findEntity(in, decl, entity);
  // Noted before the test of `inDtd_`, as in inputClosed, so that sources opened while a DTD is
  // read are tracked in pairs although nothing is written for them.
  noteInputOpened(in, entity);
  if (inDtd_)
    return;
  if (!decl || !entity) {
    if (options_.reportIS)
      os() << "<?inputOpened effectiveSystemID=\"NULL\" "
              "systemID=\"NULL\" publicID=\"NULL\" ?>";
    return;
  }
  const ExternalEntity *external = entity->asExternalEntity();
  if (external) {
    // Reported before the entity is opened, while inputClosed reports after closing it, so the two
    // instructions enclose the preserved entity and do not become part of it.
    if (options_.reportIS) {
      os() << "<?inputOpened effectiveSystemID=\"";
      outputIdOrNull(os(), decl->effectiveSystemIdPointer());
      os() << "\" systemID=\"";
      outputIdOrNull(os(), decl->systemIdPointer());
      os() << "\" publicID=\"";
      outputIdOrNull(os(), decl->publicIdPointer());
      os() << "\" ?>";
    }
    if (!options_.expExt)
      openPreservedEntity(*entity, in);
  }
  else if (entity->asInternalEntity()) {
    if (!options_.expInt)
      openPreservedEntity(*entity, in);
  }
  else
    fatal(XmlOutputMessages::unexpectedEntityType, entity->name());
}

void XmlOutputEventHandler::inputClosed(InputSource *in)
{
  const EntityDecl *decl;
  const Entity *entity;
  findEntity(in, decl, entity);
  noteInputClosed(in, entity);
  if (inDtd_)
    return;
  if (!decl || !entity) {
    if (options_.reportIS)
      os() << "<?inputClosed ?>";
    return;
  }
  const ExternalEntity *external = entity->asExternalEntity();
  const InternalEntity *internal = entity->asInternalEntity();
  if (external) {
    // These option tests must match those in inputOpened, or an entity would be closed that was
    // never opened, or left open.
    if (!options_.expExt)
      closePreservedEntity(*entity, in);
    if (options_.reportIS)
      os() << "<?inputClosed ?>";
  }
  else if (internal) {
    if (!options_.expInt)
      closePreservedEntity(*entity, in);
  }
  else
    fatal(XmlOutputMessages::unexpectedEntityType, entity->name());
}

// Being a member, this is the one that an unqualified call in the class's methods finds, such as
// that in outputDoctypeStart, ahead of the namespace function of the same name. Text without a
// double quote, empty text included, gets double quotes.
char XmlOutputEventHandler::getQuoteMark(const StringC *contents)
{
  for (size_t i = 0; i < contents->size(); i++)
    if ((*contents)[i] == '"')
      return '\'';
  return '"';
}

#ifdef SP_NAMESPACE
}
#endif
