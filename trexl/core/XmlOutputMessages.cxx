/*
 * Defines the writer's diagnostics as constant objects that callers hand to a messenger. An entry
 * holds a severity, the module it belongs to, its number there and its text. The digit in the
 * type, as in MessageType2, is the count of arguments a caller supplies, and %1 to %4 in the text
 * mark where they go. The caller decides when to raise an entry and gives the arguments in the
 * order of those marks. Numbers rise from 100 to 134, with 120 left out.
 */
#include "core/XmlOutputMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 XmlOutputMessages::sdataEntityReference(
  MessageType::warning, &appModule, 100,
  "reference to internal SDATA entity %1 not allowed in XML");
// An error, where the SDATA and subdocument entries beside it are warnings: severity is set entry
// by entry, not for entity references as a group.
const MessageType1 XmlOutputMessages::externalDataEntityReference(
  MessageType::error, &appModule, 101,
  "reference to external data entity %1 not allowed in XML");
const MessageType1 XmlOutputMessages::subdocEntityReference(
  MessageType::warning, &appModule, 102,
  "reference to subdocument entity %1 not allowed in XML");
// Takes no argument, so the text cannot say which instruction is meant.
const MessageType0 XmlOutputMessages::piQuestionLt(
  MessageType::warning, &appModule, 103,
  "processing instruction containing \"?>\" not allowed in XML");
const MessageType0 XmlOutputMessages::piNoName(
  MessageType::warning, &appModule, 104,
  "XML requires processing instructions to start with a name");
const MessageType1 XmlOutputMessages::externalDataNdata(
  MessageType::warning, &appModule, 105,
  "external data entity %1 is CDATA or SDATA, but XML allows only NDATA");
const MessageType1 XmlOutputMessages::notationAttributes(
  MessageType::warning, &appModule, 106,
  "attributes were defined for notation %1; not allowed in XML");
const MessageType1 XmlOutputMessages::cannotConvertFsiToUrl(
  MessageType::warning, &appModule, 107,
  "cannot convert formal system identifier %1 to URL");
// The second argument fills the parentheses, so a caller has to supply both. cannotWriteOutput and
// cannotCommitOutputFile have the same shape.
const MessageType2 XmlOutputMessages::cannotOpenOutputFile(
  MessageType::error, &appModule, 108, "cannot open output file %1 (%2)");
const MessageType1 XmlOutputMessages::missingSystemId(
  MessageType::warning, &appModule, 109, "missing system ID for entity %1");
const MessageType1 XmlOutputMessages::unexpectedEntityType(
  MessageType::warning, &appModule, 110,
  "unexpected entity type for entity named %1");
const MessageType1 XmlOutputMessages::cannotCreateDirectory(
  MessageType::warning, &appModule, 111, "cannot create directory %1");
// The 99 is part of the text, not an argument: if the limit on numbered versions changes, this
// string has to change with it.
const MessageType1 XmlOutputMessages::tooManyOutputFiles(
  MessageType::error, &appModule, 112,
  "already wrote 99 versions of %1; will not overwrite");
const MessageType1 XmlOutputMessages::alreadyWroteOutputFile(
  MessageType::warning, &appModule, 113,
  "already wrote output file %1; will not overwrite");
const MessageType1 XmlOutputMessages::removingLeadingSlashes(
  MessageType::warning, &appModule, 114,
  "removing leading slashes from output filename %1");
const MessageType1 XmlOutputMessages::pathOutsideOutputDirectory(
  MessageType::warning, &appModule, 115, "path %1 outside output directory");
// The argument is the character's number, so the message does not contain the character itself: a
// form feed is reported as character number 12.
const MessageType1 XmlOutputMessages::charNotAllowed(
  MessageType::warning, &appModule, 116,
  "character number %1 is not allowed in XML; omitted");
const MessageType2 XmlOutputMessages::cannotWriteOutput(
  MessageType::error, &appModule, 117, "cannot write %1 (%2)");
const MessageType1 XmlOutputMessages::subdocNestingTooDeep(
  MessageType::error, &appModule, 118,
  "subdocument entity %1 nested too deeply (does it refer to itself?)");
// The adjacent literals join into one string, so the space that ends a piece is needed: without it
// the text would read "CATALOGor".
const MessageType0 XmlOutputMessages::dtdNotFoundHint(
  MessageType::info, &appModule, 119,
  "public identifiers are found through catalogs: name one with -c CATALOG "
  "or the SGML_CATALOG_FILES environment variable, or a directory to search "
  "with -D DIRECTORY");

// XML wants an element to begin and end in the same entity. An entity whose text is just an end
// tag breaks that, so it gets no file.
const MessageType1 XmlOutputMessages::entityEndsOthers(
  MessageType::warning, &appModule, 121,
  "entity %1 is written in place, without a file of its own: its text ends "
  "elements that it did not open");
// The reverse of entityEndsOthers: an entity whose text is just a start tag opens an element that
// goes on after the entity has ended.
const MessageType1 XmlOutputMessages::entityHoldsMore(
  MessageType::warning, &appModule, 122,
  "entity %1 is written in place, without a file of its own: elements that "
  "it opens hold more than its text");
const MessageType1 XmlOutputMessages::entityConvertsDifferently(
  MessageType::warning, &appModule, 123,
  "entity %1 is written in place at this reference: its text converts "
  "differently here than at its first reference");
const MessageType1 XmlOutputMessages::cannotReadBack(
  MessageType::error, &appModule, 124, "cannot read back output file %1");
const MessageType2 XmlOutputMessages::cannotCommitOutputFile(
  MessageType::error, &appModule, 125, "cannot put output file %1 in place (%2)");
const MessageType2 XmlOutputMessages::overwritesDocument(
  MessageType::error, &appModule, 126,
  "output file %1 would overwrite the document being written, %2");
// The arguments are the entity, the characters delivered, the amount read and the factor, in that
// order. With 90000 read and a factor of 100, the second is above 9000000.
const MessageType4 XmlOutputMessages::expansionBound(
  MessageType::error, &appModule, 127,
  "entity expansion stopped in entity %1: the references so far expand to %2 "
  "characters from %3 read, more than %4 times as much (-m FACTOR changes the "
  "bound, 0 removes it)");
// Concerns a file the run takes as input, where overwritesDocument concerns the document it is
// writing.
const MessageType2 XmlOutputMessages::overwritesSource(
  MessageType::error, &appModule, 128,
  "output file %1 would overwrite %2, which this run reads");
// Here %2 is the limit itself, an absolute count, while in expansionBound %2 is the count reached
// and the bound is a ratio.
const MessageType2 XmlOutputMessages::valueExpansionBound(
  MessageType::error, &appModule, 129,
  "entity expansion stopped in entity %1: the references of one attribute value "
  "(or that expand to no text or element) expand to more than %2 characters, "
  "which the parser holds in memory (-m FACTOR,LIMIT changes the limit, 0 "
  "removes it)");
const MessageType1 XmlOutputMessages::previousOutputLeft(
  MessageType::warning, &appModule, 130,
  "the previous output files could not all be removed; they stay in %1");
const MessageType1 XmlOutputMessages::subdocEntityDeclared(
  MessageType::warning, &appModule, 131,
  "subdocument entity %1 cannot be declared in XML; an ENTITY attribute that names it "
  "needs a notation and an NDATA entity of your own");
const MessageType2 XmlOutputMessages::currentAttribute(
  MessageType::warning, &appModule, 132,
  "attribute %1 of element %2 is #CURRENT, which XML cannot say; declared #IMPLIED");
const MessageType1 XmlOutputMessages::linkFeatures(
  MessageType::warning, &appModule, 133,
  "the link process %1 has no XML equivalent; the converted DTD leaves it out");
// The option is spelled out in the text, so renaming its keyword means changing this string too.
const MessageType1 XmlOutputMessages::dtdFileDiffers(
  MessageType::error, &appModule, 134,
  "%1 holds another DTD than this document converts to, and is not replaced "
  "(a document whose internal subset changes the DTD needs a file of its own; "
  "-x no-overwrite takes a numbered name)");

#ifdef SP_NAMESPACE
}
#endif
