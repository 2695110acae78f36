/*
 * Defines the converter's diagnostics as constants, each tying a severity and a number in the
 * application module to its text. The digit in a type's name is how many arguments the reporting
 * call must pass, and they fill %1 and %2 in order. The text holds no position, so MarkupWriter
 * calls setNextLocation() just before message().
 */
#include "convert/ConvertMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 ConvertMessages::externalDataEntityReference(
  MessageType::error, &appModule, 101,
  "reference to external data entity %1 not allowed in XML");
// MarkupWriter::pi() reports this for data such as "a b?>c" and writes nothing for it; with
// piEscape set the data is escaped and written instead.
const MessageType0 ConvertMessages::piQuestionLt(
  MessageType::warning, &appModule, 103,
  "processing instruction containing \"?>\" not allowed in XML");
// Covers empty data too, and a name cut short: "page=1" fails at "=", which is neither a name
// character nor white space. It is tested before piEscape, so escaping does not rescue such an
// instruction.
const MessageType0 ConvertMessages::piNoName(
  MessageType::warning, &appModule, 104,
  "XML requires processing instructions to start with a name");
const MessageType1 ConvertMessages::unexpectedEntityType(
  MessageType::warning, &appModule, 110,
  "unexpected entity type for entity named %1");
const MessageType1 ConvertMessages::subdocNestingTooDeep(
  MessageType::error, &appModule, 118,
  "subdocument entity %1 nested too deeply (does it refer to itself?)");
const MessageType0 ConvertMessages::severalDocuments(
  MessageType::info, &appModule, 171,
  "the files named are read as one document, the second after the first: "
  "convert several documents with a run each");
const MessageType0 ConvertMessages::dtdNotFoundHint(
  MessageType::info, &appModule, 119,
  "public identifiers are found through catalogs: name one with -c CATALOG "
  "or the SGML_CATALOG_FILES environment variable, or a directory to search "
  "with -D DIRECTORY");
const MessageType1 ConvertMessages::linkFeatures(
  MessageType::warning, &appModule, 133,
  "the link process %1 has no XML equivalent; the converted DTD leaves it out");

// %2 is the entity's text, or an external entity's system identifier. Reported once per entity,
// however many sections use it.
const MessageType2 ConvertMessages::variantChosen(
  MessageType::warning, &appModule, 148,
  "this marked section's keyword comes from parameter entity %1, %2 here: the XML keeps "
  "only the variant it chooses (-i NAME makes NAME \"INCLUDE\"; to convert another, edit "
  "its declaration)");
// Follows variantChosen, located at the entity's declaration, and is skipped when that location
// has no origin.
const MessageType1 ConvertMessages::variantDeclared(
  MessageType::info, &appModule, 149, "parameter entity %1 is declared here");
const MessageType0 ConvertMessages::dtdUnreadable(
  MessageType::error, &appModule, 153,
  "the DTD could not be read whole: nothing is converted, and no output file is replaced");
const MessageType0 ConvertMessages::outsideDocumentElement(
  MessageType::warning, &appModule, 154,
  "text and elements outside the document element are left out: XML allows only comments, "
  "processing instructions and white space there");
const MessageType1 ConvertMessages::subdocAsPi(
  MessageType::warning, &appModule, 168,
  "the DTD written declares the subdocument entity %1 as an unparsed entity, which XML "
  "content cannot refer to: it is written as a processing instruction, <?subdocEntity NAME?>");

#ifdef SP_NAMESPACE
}
#endif
