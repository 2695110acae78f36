/*
 * Defines the texts shown by option handling, the help and the checks around a run, each with a
 * severity, a module and a number. The class fixes how many arguments the text takes, so one that
 * gains a %2 needs another class and changed callers. Severity steers the run as well: while
 * options are read, dispatchMessage turns an error into a usage error, but lets info and warnings
 * pass. Module and number together identify a message, so a new one needs a number still free in
 * the module.
 */
#include "app/TrexlMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 TrexlMessages::unknownOutputOption(
  MessageType::error, &appModule, 0,
  "unknown output option %1 (-x help lists the output flags)");
const MessageType1 TrexlMessages::xHelp(
  MessageType::info, &appModule, 1, "Modify the XML output according to %1.");
// This and the next two are one passage split over three lines; the constructor registers them in
// this order, which keeps the sentences whole.
const MessageType1 TrexlMessages::info1(
  MessageType::info, &appModule, 2,
  "%1 converts SGML to XML. %1 parses and validates the SGML document");
const MessageType1 TrexlMessages::info2(
  MessageType::info, &appModule, 3,
  "contained in SYSID... and writes an equivalent XML document to the standard");
const MessageType1 TrexlMessages::info3(
  MessageType::info, &appModule, 4,
  "output. %1 will warn about SGML constructs which have no XML equivalent.");
const MessageFragment TrexlMessages::option(&appModule, 5, "OPTION");
const MessageType1 TrexlMessages::programVersion(
  MessageType::info, &appModule, 6, "trexl version %1");
const MessageFragment TrexlMessages::directoryArg(&appModule, 7, "DIRECTORY");
const MessageFragment TrexlMessages::sysidArg(&appModule, 8, "SYSID");
const MessageFragment TrexlMessages::fileArg(&appModule, 9, "FILE");
const MessageType1 TrexlMessages::dHelp(
  MessageType::info, &appModule, 10,
  "Write preserved entities and side files below %1.");
const MessageType1 TrexlMessages::lHelp(
  MessageType::info, &appModule, 11,
  "Write a DOCTYPE that names the XML DTD %1.");
const MessageType1 TrexlMessages::sHelp(
  MessageType::info, &appModule, 12,
  "Add the SDATA characters that %1 declares.");
const MessageType2 TrexlMessages::cannotReadSdataChars(
  MessageType::error, &appModule, 13, "cannot use SDATA characters file %1: %2");
const MessageFragment TrexlMessages::pubidArg(&appModule, 14, "PUBID");
const MessageType1 TrexlMessages::pHelp(
  MessageType::info, &appModule, 15,
  "Give the written DOCTYPE the public identifier %1 (needs -l).");
// Checked once all options are read, so -p may come before -l.
const MessageType0 TrexlMessages::publicIdWithoutSystemId(
  MessageType::error, &appModule, 16,
  "a public identifier for the DOCTYPE (-p) needs its system identifier (-l): "
  "XML allows none without the other");
// The list in the text must agree with pubidChars in checkDoctypeIds, which also lets line ends
// through.
const MessageType1 TrexlMessages::badPublicId(
  MessageType::error, &appModule, 17,
  "public identifier %1 holds a character that XML does not allow in one "
  "(only letters, digits, spaces, the percent sign and -'()+,./:=?;!*#@$_)");
// One kind of quote is fine, since the literal can be delimited by the other: a"b passes, a"b'c is
// refused.
const MessageType1 TrexlMessages::badSystemId(
  MessageType::error, &appModule, 18,
  "system identifier %1 holds both quote marks, so no XML literal can hold it");
const MessageFragment TrexlMessages::factorArg(&appModule, 19, "FACTOR[,LIMIT]");
const MessageType1 TrexlMessages::oHelp(
  MessageType::info, &appModule, 20,
  "Write the XML document to %1, replaced only when the run is complete.");
const MessageType1 TrexlMessages::mHelp(
  MessageType::info, &appModule, 21,
  "Stop when entities expand to more than FACTOR times the input, or one "
  "attribute value to more than LIMIT characters (0: never).");
// "50" sets the factor and keeps the default limit, "50,0" also lifts the limit; "50,", "-1" and
// "5,6,7" are refused and leave both bounds as they were.
const MessageType1 TrexlMessages::badExpansionFactor(
  MessageType::error, &appModule, 22,
  "the expansion bound %1 is not FACTOR or FACTOR,LIMIT (numbers; 0 for none)");
// Said only when the document would go to standard output; with -o FILE the run goes on.
const MessageType0 TrexlMessages::standardOutputClosed(
  MessageType::error, &appModule, 23, "standard output is closed; nothing written");
const MessageFragment TrexlMessages::encodingArg(&appModule, 29, "NAME");
const MessageType1 TrexlMessages::iHelp(
  MessageType::info, &appModule, 30,
  "Read every file in the encoding %1 (default: UTF-8 or Latin-1, as its first "
  "non-ASCII byte says).");
const MessageType1 TrexlMessages::tHelp(
  MessageType::info, &appModule, 33,
  "Write the DTD converted to XML to %1, which the DOCTYPE names.");
// %1 is the keyword without its "no-": a mistyped "no-lowr" is reported as "lowr".
const MessageType2 TrexlMessages::unknownOutputOptionNear(
  MessageType::error, &appModule, 34, "unknown output option %1; did you mean %2?");
// Info, since the errors themselves were already counted; a limit of 0 never brings it up.
const MessageType1 TrexlMessages::errorLimitReached(
  MessageType::info, &appModule, 35, "maximum number of errors (%1) reached; change with -E option");
// A fatal error follows and the pending files are removed. Validity errors alone do not lead here
// if the document element was read to its end.
const MessageType0 TrexlMessages::documentNotConverted(
  MessageType::error, &appModule, 36,
  "the parse stopped before the end of the document element: no output file is replaced");
const MessageType0 TrexlMessages::xincludeWithoutPreserving(
  MessageType::warning, &appModule, 151,
  "-x xinclude does nothing while external entities are expanded: give -x no-expand-external");
// The three remedies named here and in the next text are the terms of dtdInOutput in
// processArguments; a further way to give a DTD must be added to both texts and to that test.
const MessageType0 TrexlMessages::defaultsNotSupplied(
  MessageType::warning, &appModule, 146,
  "-x no-default-attributes leaves out attributes that only a DTD with their defaults gives "
  "back, and none is written or named: give -t FILE, -x elements or -l");
const MessageType0 TrexlMessages::layoutWithoutDtd(
  MessageType::warning, &appModule, 169,
  "-x layout writes the white space between elements, which only a DTD tells from text, and "
  "none is written or named: give -t FILE, -x elements or -l");
// Said before the library sees the -b value, which is then not passed on.
const MessageType0 TrexlMessages::xmlOutputEncoding(
  MessageType::error, &appModule, 172,
  "-b XML names no encoding: XML is detection of what is read (-I XML); "
  "name the encoding to write in (-b UTF-16, -b ISO-8859-1, ...)");
// %1 is the option without its value, so "--e=5" is shown as "--e"; %2 receives the whole list of
// candidates as one argument.
const MessageType2 TrexlMessages::ambiguousOption(
  MessageType::error, &appModule, 152, "option %1 is ambiguous: it may be %2");

#ifdef SP_NAMESPACE
}
#endif
