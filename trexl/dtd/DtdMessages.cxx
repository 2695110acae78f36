/*
 * Gives the DTD writers' messages their severity, number and text; the digit in each MessageType
 * is the count of arguments a caller passes, in the order %1, %2, %3.
 */
#include "dtd/DtdMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 DtdMessages::externalDataNdata(
  MessageType::warning, &appModule, 105,
  "external data entity %1 is CDATA or SDATA, but XML allows only NDATA");
const MessageType1 DtdMessages::notationAttributes(
  MessageType::warning, &appModule, 106,
  "attributes were defined for notation %1; not allowed in XML");
const MessageType1 DtdMessages::cannotConvertFsiToUrl(
  MessageType::warning, &appModule, 107,
  "cannot convert formal system identifier %1 to URL");
const MessageType2 DtdMessages::currentAttribute(
  MessageType::warning, &appModule, 132,
  "attribute %1 of element %2 is #CURRENT, which XML cannot say; declared #IMPLIED");
// DtdFile::replaceable ends the run with this when reading the file fails or no header is found in
// it.
const MessageType1 DtdMessages::notDtdFile(
  MessageType::error, &appModule, 142,
  "%1 is no DTD file that trexl wrote (its header names no DTD), and is not replaced: "
  "remove it or name another file");
// Takes the path, the DTD the file's header names, then this document's; sending it does not stop
// the run, so the caller throws FatalError next.
const MessageType3 DtdMessages::anotherDtd(
  MessageType::error, &appModule, 143,
  "%1 holds the DTD %2; this document's is %3: give each DTD its own file");
// Checked after the DTD, so a file that differs in both reports anotherDtd alone.
const MessageType3 DtdMessages::otherFlags(
  MessageType::error, &appModule, 144,
  "%1 holds its DTD converted with the flags %2; this run's are %3: give each its own file "
  "(or convert with the same)");
const MessageType0 DtdMessages::notHtml(
  MessageType::warning, &appModule, 174,
  "-x xhtml: the document's DTD is not HTML 4.01, 4.0 or 3.2, and it is converted as "
  "without the flag");
// Sent once both files are placed: %1 is the document's own file, %2 the number of changed
// declarations, %3 the shared file.
const MessageType3 DtdMessages::ownDtdFile(
  MessageType::info, &appModule, 157,
  "this document's internal subset changes what %3 holds (declarations changed: %2): its DTD "
  "is written to %1, a file of its own that every document with the same changes shares");

#ifdef SP_NAMESPACE
}
#endif
