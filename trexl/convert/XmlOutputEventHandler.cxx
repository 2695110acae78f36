#include "convert/XmlOutputEventHandler.h"
#include "convert/ConvertMessages.h"

#include "core/FatalMessage.h"
#include "entities/SdataCharTable.h"
#include "text/XmlOutputCommon.h"

#include "Entity.h"
#include "InputSource.h"
#include "MessageArg.h"
#include "ParserApp.h"
#include "Lpd.h"
#include "SgmlParser.h"
#include "Syntax.h"
#include "Owner.h"

#include <cstring>
#include <typeinfo>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Deeper than any real document nests subdocuments; stops a subdocument
// that refers to itself before the stack runs out.
static const unsigned maxSubdocDepth = 64;

XmlOutputEventHandler::XmlOutputEventHandler(
  const Options &options, const Setup &setup, OutputCharStream *os,
  const StringC &encodingName, const Ptr<ExtendEntityManager> &entityManager,
  const CharsetInfo &systemCharset, CmdLineApp *app)
: ErrorCountEventHandler(0), app_(app), fatal_(*setup.fatal), options_(options),
  names_(options.lower, options.preserveCase),
  // Without -b the output is UTF-8, which carries every character.
  content_(os, encodingName.size() > 0 ? app->outputCodingSystem() : 0, *app),
  files_(options_, setup, encodingName, *app),
  internal_(options_, setup.sdataChars, content_, names_),
  documents_(options_, setup, content_, files_, *app),
  preserved_(content_, files_, kept_, internal_, names_,
             options_.xinclude && !options_.expandExternal ? &documents_ : 0, *app),
  bound_(setup.expansionFactor, setup.valueExpansionLimit, setup.sources, *app),
  urls_(entityManager, systemCharset, *app),
  dtdMessages_(*app),
  converter_(setup.sdataChars, content_, names_, dtdMessages_),
  xhtml_(options_.xhtml, setup.dtdLoc),
  doctype_(options_, setup, content_, names_, files_, urls_, converter_, xhtml_, dtdMessages_,
           *app),
  layout_(options_.layout, content_), typed_(setup.sdataChars, content_), ignored_(content_),
  markup_(options_, content_, names_, internal_, layout_, xhtml_, *app),
  watch_(*app), position_(*app), dtdFile_(setup.dtdFile),
  quickData_(options_.expandInternal && !options_.layout),
  sdataChars_(setup.sdataChars)
{
  OutputCharStream &out = content_.os();
  if (files_.byteOrderMark())
    out.put(0xFEFF);
  out << "<?xml version=\"1.0\"";
  if (encodingName.size() > 0)
    out << " encoding=\"" << encodingName << "\"";
  out << "?>";
  out.put(RE);
  files_.createSideFiles();
  internal_.setDeclarationFile(files_.intEntities());
}

XmlOutputEventHandler::~XmlOutputEventHandler()
{
  // Before the preserved entities delete the files these streams write to.
  content_.discard();
}

void XmlOutputEventHandler::finish()
{
  // A parse cut short can leave preserved entities open; their files are
  // closed with the preserved entities.
  guarded([] { }, settleAll);
  content_.unwind();
  content_.finish(!options_.layout);
  // Only a document that will be committed needs them.
  if (position_.documentEnded() && !fatal_.isSet())
    documents_.writeDocuments();
  files_.finish();
  internal_.reportPlaceholders(*app_);
}

void XmlOutputEventHandler::message(MessageEvent *event)
{
  // After a fatal condition the parser reads nothing more; what it says of
  // the input it ran out of is no news.
  if (fatal_.isSet()) {
    cancel();
    delete event;
    return;
  }
  app_->dispatchMessage(event->message());
  Boolean unreadable = watch_.notes(event->message(), position_.inDtd());
  ErrorCountEventHandler::message(event);
  // Converted without all of its DTD, the document would replace a good
  // conversion with a wrong one.
  if (unreadable)
    guarded([&] {
      app_->message(ConvertMessages::dtdUnreadable);
      throw trexl::FatalError();
    });
}

void XmlOutputEventHandler::sgmlDecl(SgmlDeclEvent *event)
{
  Owner<SgmlDeclEvent> owned(event);
  guarded([&] {
    names_.setSyntax(event->instanceSyntax(), *app_);
    ignored_.setSyntax(event->instanceSyntaxPointer());
  });
}

// What the vocabulary the DOCTYPE names changes: the SDATA entities' own
// characters, and, for HTML under -x xhtml, the flags that XHTML implies
// (before any name is spelled or tag written).
void XmlOutputEventHandler::chooseVocabulary()
{
  DtdFamily::Kind kind = doctype_.family().kind();
  if (sdataChars_ && kind == DtdFamily::linuxDoc)
    sdataChars_->useLinuxDocAscii();
  else if (sdataChars_ && kind == DtdFamily::docBook)
    sdataChars_->useDocBookNames();
  xhtml_.choose(doctype_.family(), *app_);
  if (!xhtml_.on())
    return;
  options_.lower = true;
  options_.empty = true;
  options_.defaultAttributes = false;
  names_.lowerNames();
}

// The link processes of the prolog, which a DTD converted to XML leaves out.
void XmlOutputEventHandler::warnUnconverted(const EndPrologEvent &event)
{
  for (size_t i = 0; i < event.simpleLinkNames().size(); i++)
    app_->message(ConvertMessages::linkFeatures, StringMessageArg(event.simpleLinkNames()[i]));
  if (!event.lpdPointer().isNull())
    app_->message(ConvertMessages::linkFeatures, StringMessageArg(event.lpdPointer()->name()));
}

void XmlOutputEventHandler::notationDecl(NotationDeclEvent *event)
{
  names_.notationDeclared(*event);
  delete event;
}

void XmlOutputEventHandler::startDtd(StartDtdEvent *event)
{
  Owner<StartDtdEvent> owned(event);
  guarded([&] {
    position_.dtdStarts();
    doctype_.dtdStarted(event->entity());
    // A subdocument's vocabulary is the document's.
    if (position_.subdocDepth() == 0)
      chooseVocabulary();
  });
}

void XmlOutputEventHandler::endDtd(EndDtdEvent *event)
{
  Owner<EndDtdEvent> owned(event);
  guarded([&] {
    position_.dtdEnds();
    // What follows in the prolog follows the DOCTYPE, written at its end.
    if (position_.subdocDepth() == 0 && (options_.layout || options_.comment))
      layout_.holdPrologText();
  });
}

void XmlOutputEventHandler::endProlog(EndPrologEvent *event)
{
  Owner<EndPrologEvent> owned(event);
  guarded([&] {
    // XML allows one declaration, before the root: a subdocument's prolog
    // writes none.
    position_.prologEnds();
    if (position_.subdocDepth() == 0) {
      layout_.takePrologText();
      if (options_.elements || dtdFile_)
        warnUnconverted(*event);
      doctype_.writeDoctype(event->dtd());
      layout_.writePrologText();
    }
  });
}

// The hot path of the whole program: one call per word of the document:
// nothing but the bound's note and the gathering, but for the text of a
// CDATA entity kept as a reference.
void XmlOutputEventHandler::data(DataEvent *event)
{
  bound_.noteEvent();
  if (!quickData_)
    keptData(event);
  else if (content_.gatherQuick(*event))
    delete event;
  else
    writeData<false>(event);
}

// The same with internal entities kept: the text of a CDATA entity is
// written as its reference.
void XmlOutputEventHandler::keptData(DataEvent *event)
{
  // The parser's words are immediate data, which no entity carries: told
  // by their type, without a call.
  if ((typeid(*event) == typeid(ImmediateDataEvent) || !event->entity())
      && (!options_.layout || typed_.plain(*event)) && content_.gatherQuick(*event))
    delete event;
  else if (options_.layout)
    writeData<true>(event);
  else
    writeData<false>(event);
}

// One body for both: without -x layout the layout's work is compiled out.
template <bool layout> void XmlOutputEventHandler::writeData(DataEvent *event)
{
  Owner<DataEvent> owned(event);
  guarded([&] {
    const Entity *entity = options_.expandInternal ? 0 : event->entity();
    if (!entity && gathersQuick<layout>(*event))
      return;
    // Outside the document element each event is looked at: white space
    // alone is written, as it stands (a CDATA section or a character
    // reference may not stand there).
    if (!position_.inElement()) {
      if (position_.outsideDataWritten(event->data(), event->dataLength(), event->location()))
        layout_.separator(event->data(), event->dataLength());
      return;
    }
    preserved_.placeData(*event);
    if (entity)
      internal_.outputCdataEntityReference(*event, *entity);
    else if (content_.cdataMode()) {
      content_.setEventLocation(event->location());
      content_.outputCdata(event->data(), event->dataLength());
    }
    else if (layout && !typed_.plain(*event) && typed_.writeCharacterReference(*event))
      ;
    else
      content_.gather(*event, preserved_.settled());
  }, layout ? settleAll : settleNothing);
}

void XmlOutputEventHandler::startElement(StartElementEvent *event)
{
  Owner<StartElementEvent> owned(event);
  guarded([&] {
    bound_.noteEvent();
    if (!position_.elementStarts(event->location()))
      return;
    preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
    preserved_.noteElementStart();
    markup_.startElement(*event);
  }, settleForTag);
}

void XmlOutputEventHandler::endElement(EndElementEvent *event)
{
  Owner<EndElementEvent> owned(event);
  guarded([&] {
    if (!position_.elementEnds())
      return;
    markup_.endElement(*event);
    // After the tag: the end of a pending entity's last element completes
    // it, and the tag's close must go into its file first.
    if (!preserved_.settled())
      layout_.settle(true);
    preserved_.noteElementEnd();
  }, settleForTag);
}

// White space that SGML does not count as data: under -x layout, written
// where it stood but in the DTD.
void XmlOutputEventHandler::sSep(SSepEvent *event)
{
  Owner<SSepEvent> owned(event);
  if (!options_.layout || position_.inDtd() || (position_.subdocDepth() > 0 && position_.inProlog()))
    return;
  guarded([&] {
    preserved_.placeEvent(PreservedEntities::whiteData, event->location());
    layout_.separator(event->data(), event->dataLength());
  });
}

void XmlOutputEventHandler::ignoredRe(IgnoredReEvent *event)
{
  Owner<IgnoredReEvent> owned(event);
  guarded([&] {
    layout_.ignoredRecordEnd();
  }, settleNothing);
}

void XmlOutputEventHandler::pi(PiEvent *event)
{
  Owner<PiEvent> owned(event);
  guarded([&] {
    preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
    markup_.pi(*event);
  });
}

void XmlOutputEventHandler::commentDecl(CommentDeclEvent *event)
{
  Owner<CommentDeclEvent> owned(event);
  guarded([&] {
    // A subdocument's prolog has no place in the XML.
    if (!options_.comment || position_.inDtd()
        || (position_.inProlog() && position_.subdocDepth() > 0))
      return;
    preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
    markup_.commentDecl(*event);
    // Each on a line of its own, where the source's line breaks are not
    // written.
    if (position_.inProlog() && !options_.layout)
      content_.writeRecordEnd();
  });
}

void XmlOutputEventHandler::markedSectionStart(MarkedSectionStartEvent *event)
{
  Owner<MarkedSectionStartEvent> owned(event);
  guarded([&] {
    if (options_.cdata && event->status() == MarkedSectionEvent::cdata)
      content_.startCdataMode();
    if (options_.layout && options_.comment && !position_.inDtd())
      ignored_.start(*event);
    // It writes nothing: a record end SGML ignores after it still goes in
    // the tag before.
  }, settleNothing);
}

void XmlOutputEventHandler::markedSectionEnd(MarkedSectionEndEvent *event)
{
  Owner<MarkedSectionEndEvent> owned(event);
  guarded([&] {
    if (event->status() == MarkedSectionEvent::cdata)
      content_.closeCdataSection();
    if (ignored_.open()) {
      preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
      ignored_.end(*event);
    }
  });
}

void XmlOutputEventHandler::ignoredChars(IgnoredCharsEvent *event)
{
  Owner<IgnoredCharsEvent> owned(event);
  if (ignored_.open())
    ignored_.text(event->data(), event->dataLength());
}

void XmlOutputEventHandler::sdataEntity(SdataEntityEvent *event)
{
  Owner<SdataEntityEvent> owned(event);
  guarded([&] {
    if (!position_.inElement()) {
      position_.leaveOut(event->location());
      return;
    }
    preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
    if (options_.layout && typed_.writeShortReference(*event))
      return;
    content_.setEventLocation(event->location());
    internal_.outputSdata(event->entity()->name(), event->data(), event->dataLength(), 0);
  });
}

void XmlOutputEventHandler::externalDataEntity(ExternalDataEntityEvent *event)
{
  Owner<ExternalDataEntityEvent> owned(event);
  guarded([&] {
    fatal(*app_, ConvertMessages::externalDataEntityReference, event->entity()->name(),
          event->location());
  });
}

void XmlOutputEventHandler::subdocEntity(SubdocEntityEvent *event)
{
  Owner<SubdocEntityEvent> owned(event);
  guarded([&] {
    const SubdocEntity *entity = event->entity();
    if (options_.expandExternal) {
      if (position_.subdocDepth() >= maxSubdocDepth)
        fatal(*app_, ConvertMessages::subdocNestingTooDeep, entity->name(),
              event->location());
      SgmlParser::Params params;
      params.subdocInheritActiveLinkTypes = 1;
      params.subdocReferenced = 1;
      params.origin = event->entityOrigin()->copy();
      params.parent = &static_cast<ParserApp *>(app_)->parser();
      params.sysid = entity->externalId().effectiveSystemId();
      params.entityType = SgmlParser::Params::subdoc;
      SgmlParser parser(params);
      // The nested prolog must not write a second document type declaration.
      position_.subdocStarts();
      parser.parseAll(*this, cancelPtr());
      position_.subdocEnds();
    }
    else {
      preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
      // The DTD written declares it as an unparsed entity, which content
      // cannot refer to.
      const StringC &name = names_.entityName(entity->name());
      if (options_.elements || dtdFile_) {
        app_->setNextLocation(event->location());
        app_->message(ConvertMessages::subdocAsPi, StringMessageArg(name));
        content_.os() << "<?subdocEntity " << name << "?>";
      }
      else
        content_.os() << "&" << name << ";";
    }
  });
}

void XmlOutputEventHandler::entityDefaulted(EntityDefaultedEvent *event)
{
  Owner<EntityDefaultedEvent> owned(event);
  // One for every entity reference: only -x report-entities looks.
  if (!options_.reportEntities)
    return;
  guarded([&] {
    const ExternalEntity *entity = event->entity().asExternalEntity();
    if (entity && entity->systemIdPointer()) {
      preserved_.placeEvent(PreservedEntities::otherEvent, event->location());
      content_.os() << "<?entityResolved " << *entity->systemIdPointer() << " ?>";
    }
  });
}

#ifdef SP_NAMESPACE
}
#endif
