/*
 * Defines the constant message objects that the entity writers report with, each made of a
 * severity, the application module, a number and a text. The digit in a MessageType's name is the
 * number of arguments its text takes, %1 onwards, so a new placeholder needs another type as well.
 * Texts are joined from adjacent literals, so each continued piece ends in a space.
 */
#include "entities/EntityMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType1 EntityMessages::missingSystemId(
  MessageType::warning, &appModule, 109, "missing system ID for entity %1");
// This message and the next cover opposite cases: text such as "</b>" that ends an element begun
// outside it, and text such as "<b>" whose element runs on past it.
const MessageType1 EntityMessages::entityEndsOthers(
  MessageType::warning, &appModule, 121,
  "entity %1 is written in place, without a file of its own: its text ends "
  "elements that it did not open");
const MessageType1 EntityMessages::entityHoldsMore(
  MessageType::warning, &appModule, 122,
  "entity %1 is written in place, without a file of its own: elements that "
  "it opens hold more than its text");
// Unlike the two before, this one speaks of a single reference and not of the entity as a whole.
const MessageType1 EntityMessages::entityConvertsDifferently(
  MessageType::warning, &appModule, 123,
  "entity %1 is written in place at this reference: its text converts "
  "differently here than at its first reference");
const MessageType1 EntityMessages::cannotReadBack(
  MessageType::error, &appModule, 124, "cannot read back output file %1");
// An error, not a warning, as is the next: both report that expansion stopped.
const MessageType4 EntityMessages::expansionBound(
  MessageType::error, &appModule, 127,
  "entity expansion stopped in entity %1: the references so far expand to %2 "
  "characters from %3 read, more than %4 times as much (-m FACTOR changes the "
  "bound, 0 removes it)");
const MessageType2 EntityMessages::valueExpansionBound(
  MessageType::error, &appModule, 129,
  "entity expansion stopped in entity %1: the references of one attribute value "
  "(or that expand to no text or element) expand to more than %2 characters, "
  "which the parser holds in memory (-m FACTOR,LIMIT changes the limit, 0 "
  "removes it)");

const MessageType1 EntityMessages::sdataPlaceholders(
  MessageType::warning, &appModule, 147,
  "SDATA entities written as their text, for want of a character (references): %1; "
  "give them characters with -s FILE, FILE declaring them as XML does (<!ENTITY tex \"TeX\">)");

const MessageType1 EntityMessages::sdataInDefaults(
  MessageType::warning, &appModule, 173,
  "SDATA entities written as their text in attribute values the document left to their "
  "defaults (references): %1; with -x no-default-attributes and -t FILE (or -x elements) "
  "the DTD gives the defaults instead");

const MessageType3 EntityMessages::entitiesNotDocuments(
  MessageType::warning, &appModule, 150,
  "entities that stay entity references (%1), since XInclude includes documents of one "
  "element or text alone (%2): %3");

#ifdef SP_NAMESPACE
}
#endif
