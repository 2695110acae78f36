// A fingerprint of what a DTD declares, as its conversion to XML reads
// it: the file of -t is converted again only when it changes.
//
// Taken of what every document of the DTD shares: its element types and
// attribute lists, its parameter entities (those a document's internal
// subset declares too: they change what the external subset declares),
// and the general entities and notations of its external subset (not those
// of a document's own internal subset). Declarations count alike in any
// order. Pure; used by the DOCTYPE writer.
#ifndef DtdFingerprint_INCLUDED
#define DtdFingerprint_INCLUDED 1

#include "config.h"
#include "dtd/DtdConverter.h"

#include <cstdint>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Dtd;

class DtdFingerprint {
public:
  // The fingerprint of `dtd`, whose own general entities and notations
  // are those `selection` takes, with `shape` (what else decides the
  // conversion: flags, program version) added; in time of the DTD's size.
  static uint64_t of(const Dtd &dtd, DtdConverter::Selection selection, const std::string &shape);
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdFingerprint_INCLUDED */
