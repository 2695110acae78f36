/*
 * Defines the texts of the program's own messages, each tied to appModule and a number distinct
 * within this table. The type fixes how many arguments a message takes, and these replace %1 and
 * %2 when it is issued; the severity is part of the definition, so callers do not choose it.
 */
#include "TrexlMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 TrexlMessages::unknownOutputOption(
  MessageType::error, &appModule, 0, "unknown output option %1");
const MessageType1 TrexlMessages::xHelp(
  MessageType::info, &appModule, 1, "Modify the XML output according to %1.");
// This text and the next two are one paragraph cut into lines, with sentences running across the
// cuts, so they read properly only in this order.
const MessageType1 TrexlMessages::info1(
  MessageType::info, &appModule, 2,
  "%1 converts SGML to XML. %1 parses and validates the SGML document");
const MessageType1 TrexlMessages::info2(
  MessageType::info, &appModule, 3,
  "contained in SYSID... and writes an equivalent XML document to the standard");
const MessageType1 TrexlMessages::info3(
  MessageType::info, &appModule, 4,
  "output. %1 will warn about SGML constructs which have no XML equivalent.");
// A fragment has no severity, because it is a piece of text to be used inside another message.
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

#ifdef SP_NAMESPACE
}
#endif
