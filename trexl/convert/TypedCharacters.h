// Under -x layout, characters written as their author typed them: the
// character of a short reference whose entity stands for exactly that
// character ("_" for &lowbar;), and a character reference in the form
// typed ("&#60;", not "&lt;") where XML can say it so.
//
// Owns the last origin of data seen to be no character reference. Writes
// through the content writer; asks the SDATA table what an entity stands
// for. Called by the handler for data and SDATA events under the flag.
#ifndef TypedCharacters_INCLUDED
#define TypedCharacters_INCLUDED 1

#include "config.h"
#include "Event.h"
#include "Location.h"
#include "Ptr.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class SdataCharTable;

class TypedCharacters {
public:
  TypedCharacters(const SdataCharTable *table, ContentWriter &content)
  : table_(table), content_(content)
  {
  }
  // Whether `event` is plainly not a character reference: its origin is
  // that of the data before. The text of a file keeps one origin, so that
  // this costs a comparison per word.
  bool plain(const DataEvent &event) const
  {
    return event.location().origin().pointer() == plainOrigin_.pointer();
  }
  // Writes `event` as the character reference typed, where it is one that
  // XML can say so; false, with nothing written, otherwise.
  bool writeCharacterReference(const DataEvent &event);
  // Writes the character typed for the SDATA reference of `event`, where a
  // short reference made it and the entity stands for that character;
  // false, with nothing written, otherwise.
  bool writeShortReference(const SdataEntityEvent &event);

private:
  const SdataCharTable *table_;
  ContentWriter &content_;
  // Held so that no other origin takes its address while it is compared.
  ConstPtr<Origin> plainOrigin_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TypedCharacters_INCLUDED */
