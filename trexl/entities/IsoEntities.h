// The characters that the ISO 8879 public entity sets stand for, as their
// XML versions map them (the table is generated: see IsoEntities.cxx).
#ifndef IsoEntities_INCLUDED
#define IsoEntities_INCLUDED 1

#include <cstddef>

namespace trexl {

struct IsoEntity {
  const char *name;
  char32_t character;
};

// Sorted by name, byte by byte; no name is mapped into the Private Use Area.
extern const IsoEntity isoEntities[];
extern const size_t isoEntityCount;

} // namespace trexl

#endif /* not IsoEntities_INCLUDED */
