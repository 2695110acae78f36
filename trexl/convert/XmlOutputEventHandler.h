// The event handler that turns the parser's events into XML text: a
// conductor. Its event operations are the only entry points the parser
// sees; each hands the event to the classes that own its concern:
//
//   ContentWriter      the output stack, gathered text, escaping, CDATA
//   MarkupWriter       tags and attributes, PIs, comments
//   SourceLayout       under -x layout, the white space and line breaks
//                      that SGML does not count as data; TypedCharacters,
//                      characters as typed; IgnoredSections, IGNORE'd
//                      marked sections as comments
//   InternalEntities   SDATA and CDATA references, intEntities.dtf
//   PreservedEntities  the spans of preserved entities, in place or kept
//   KeptEntities       what a kept entity's later references must match
//   OutputFiles        side files, entity files and their names
//   ExpansionBound     the bound on entity expansion
//   DoctypeWriter      the DOCTYPE, the DTD's file (DtdFile); SystemIdUrls,
//                      identifiers as URLs
//   DtdConverter       the SGML DTD as XML declarations (ContentModel)
//   XhtmlVocabulary    under -x xhtml, HTML documents as XHTML 1.0
//   NameSpeller        how every name is spelled
//   MessageWatch       what the parser's messages mean for the run
//
// It keeps only the flags every room reads and where the parse stands
// (ParsePosition).
#ifndef XmlOutputEventHandler_INCLUDED
#define XmlOutputEventHandler_INCLUDED 1

#include "config.h"
#include "text/ContentWriter.h"
#include "dtd/DoctypeWriter.h"
#include "dtd/DtdConverter.h"
#include "entities/ExpansionBound.h"
#include "entities/InternalEntities.h"
#include "entities/KeptEntities.h"
#include "convert/MarkupWriter.h"
#include "convert/MessageWatch.h"
#include "convert/IgnoredSections.h"
#include "convert/SourceLayout.h"
#include "convert/TypedCharacters.h"
#include "convert/ParsePosition.h"
#include "text/NameSpeller.h"
#include "files/OutputFiles.h"
#include "entities/PreservedEntities.h"
#include "entities/XIncludeDocuments.h"
#include "files/SystemIdUrls.h"
#include "core/Fatal.h"
#include "core/QuietMessenger.h"
#include "core/XmlOutputOptions.h"

#include "CharsetInfo.h"
#include "CmdLineApp.h"
#include "ErrorCountEventHandler.h"
#include "Event.h"
#include "ExtendEntityManager.h"
#include "OutputCharStream.h"
#include "StringC.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class XmlOutputEventHandler : public ErrorCountEventHandler {
public:
  typedef XmlOutputOptions Options;
  typedef XmlOutputSetup Setup;

  // Writes the XML declaration to `os` (owned from here on) and, when
  // expansion is off, creates the side files; a side file that cannot be
  // created is a fatal condition (trexl::FatalError, after its message).
  XmlOutputEventHandler(const Options &options, const Setup &setup,
                        OutputCharStream *os, const StringC &encodingName,
                        const Ptr<ExtendEntityManager> &entityManager,
                        const CharsetInfo &systemCharset, CmdLineApp *app);
  // Deletes what a run that ends with a fatal condition left open, without
  // writing it.
  ~XmlOutputEventHandler();
  // After the parse: ends the output with a line break and writes out and
  // closes every stream but the document's bytes (the application's).
  void finish();
  // Whether the parse reached the end of the document element: the output
  // is the whole document (else a run cut short: a missing document, the
  // error limit).
  Boolean documentEnded() const { return position_.documentEnded(); }

  void message(MessageEvent *) override;
  void data(DataEvent *) override;
  void startElement(StartElementEvent *) override;
  void endElement(EndElementEvent *) override;
  void pi(PiEvent *) override;
  void sdataEntity(SdataEntityEvent *) override;
  void externalDataEntity(ExternalDataEntityEvent *) override;
  void subdocEntity(SubdocEntityEvent *) override;
  void startDtd(StartDtdEvent *) override;
  void endDtd(EndDtdEvent *) override;
  void notationDecl(NotationDeclEvent *) override;
  void endProlog(EndPrologEvent *) override;
  void sgmlDecl(SgmlDeclEvent *) override;
  void commentDecl(CommentDeclEvent *) override;
  void markedSectionStart(MarkedSectionStartEvent *) override;
  void markedSectionEnd(MarkedSectionEndEvent *) override;
  void entityDefaulted(EntityDefaultedEvent *) override;
  void inputClosed(InputSource *in) override;
  void inputOpened(InputSource *in) override;
  void sSep(SSepEvent *) override;
  void ignoredRe(IgnoredReEvent *) override;
  void ignoredChars(IgnoredCharsEvent *) override;

private:
  XmlOutputEventHandler(const XmlOutputEventHandler &); // undefined
  void operator=(const XmlOutputEventHandler &);        // undefined

  // Does an event's work where the parser called in: a fatal condition
  // raised there is recorded and cancels the parse (the library's frames
  // are not written for exceptions); once one is, events do nothing.
  // Before the work, the layout settles what it holds (`settling`: what
  // the event writes).
  enum Settling { settleAll, settleForTag, settleNothing };
  template <class Work> void guarded(Work work, Settling settling = settleAll);
  // A data event that data() could not just gather. Kept out of line so
  // that data() saves no registers.
  template <bool layout> [[gnu::noinline]] void writeData(DataEvent *event);
  [[gnu::noinline]] void keptData(DataEvent *event);
  // Under -x layout, a character reference is looked at first.
  template <bool layout> bool gathersQuick(const DataEvent &event)
  {
    return (!layout || typed_.plain(event)) && content_.gatherQuick(event);
  }
  void reportInputOpened(const EntityDecl *decl);
  void warnUnconverted(const EndPrologEvent &event);
  void chooseVocabulary();

  CmdLineApp *app_;
  trexl::FatalLatch &fatal_;
  Options options_;
  NameSpeller names_;
  ContentWriter content_;
  OutputFiles files_;
  InternalEntities internal_;
  KeptEntities kept_;
  XIncludeDocuments documents_;
  PreservedEntities preserved_;
  ExpansionBound bound_;
  SystemIdUrls urls_;
  // What the DTD's writers say, or, converting the DTD a second time, not.
  QuietMessenger dtdMessages_;
  DtdConverter converter_;
  XhtmlVocabulary xhtml_;
  DoctypeWriter doctype_;
  SourceLayout layout_;
  TypedCharacters typed_;
  IgnoredSections ignored_;
  MarkupWriter markup_;
  MessageWatch watch_;
  ParsePosition position_;
  const char *dtdFile_;
  // Data events take the quick path: no internal entity is kept as a
  // reference and no character reference kept as typed.
  bool quickData_;
  // The table SDATA entities take their characters from (null: they keep
  // their text), told of the document's vocabulary.
  SdataCharTable *sdataChars_;
};

template <class Work> void XmlOutputEventHandler::guarded(Work work, Settling settling)
{
  // The parse is being cancelled: what comes before the parser sees it
  // writes nothing.
  if (fatal_.isSet())
    return;
  try {
    if (settling != settleNothing)
      layout_.settle(settling == settleForTag);
    work();
  }
  catch (const trexl::FatalError &) {
    fatal_.set();
    content_.stopQuickGather();
    cancel();
  }
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlOutputEventHandler_INCLUDED */
