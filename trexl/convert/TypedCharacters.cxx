/*
 * Looks in the markup kept with an event's origin for what the author typed, and writes that where
 * it says the same in XML. Both methods make their checks before any output, so that after false
 * the caller can still write the event its usual way.
 */
#include "convert/TypedCharacters.h"

#include "entities/SdataCharTable.h"
#include "text/ContentWriter.h"
#include "text/XmlChars.h"

#include "Markup.h"
#include "Syntax.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

bool TypedCharacters::writeCharacterReference(const DataEvent &event)
{
  const Origin *origin = event.location().origin().pointer();
  const Markup *markup = 0;
  if (!origin || !origin->isNumericCharRef(markup) || !markup) {
    // Remembered for plain(), which then spares later data of this origin the search; the refusals
    // below must not store theirs, which is a reference's.
    plainOrigin_ = event.location().origin();
    return false;
  }
  // XML reads a record end or a record start typed as a reference as the
  // control character it names, which SGML does not; one it cannot hold
  // it does not allow.
  Char c = event.dataLength() == 1 ? event.data()[0] : 0;
  // Data of any length but 1 arrives here as 0 and is refused too. Inside a CDATA section XML
  // would read the reference as literal text.
  if ((c < 0x20 && c != 9) || isNonXmlChar(c) || content_.cdataMode())
    return false;
  StringC typed;
  for (MarkupIter iter(*markup); iter.valid(); iter.advance()) {
    if (iter.type() == Markup::number || iter.type() == Markup::name)
      typed.append(iter.charsPointer(), iter.charsLength());
    else if (iter.type() == Markup::delimiter && iter.delimGeneral() == Syntax::dHCRO)
      typed += 'x';
  }
  if (typed.size() == 0)
    return false;
  OutputCharStream &os = content_.os();
  os << "&#" << typed << ";";
  return true;
}

bool TypedCharacters::writeShortReference(const SdataEntityEvent &event)
{
  const Origin *origin = event.location().origin().pointer();
  const EntityOrigin *entityOrigin = origin ? origin->asEntityOrigin() : 0;
  const Markup *markup = entityOrigin ? entityOrigin->markup() : 0;
  if (!markup)
    return false;
  MarkupIter iter(*markup);
  if (!iter.valid() || iter.type() != Markup::shortref || iter.charsLength() != 1)
    return false;
  StringC typed(iter.charsPointer(), 1);
  const StringC *chars = sdataCharacters(table_, event.data(), event.dataLength());
  // Without characters from the table, the entity's own data must be the one typed: "_" matches
  // "_", but not "__".
  bool same = chars ? *chars == typed
                    : event.dataLength() == 1 && event.data()[0] == typed[0];
  if (!same)
    return false;
  content_.setEventLocation(event.location());
  content_.gatherChars(typed);
  return true;
}

#ifdef SP_NAMESPACE
}
#endif
