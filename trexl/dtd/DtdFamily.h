// Which known vocabulary a document's DOCTYPE names: told by the public
// identifier of its external subset, or, where it has none (LinuxDoc's
// `<!doctype linuxdoc system>`), by the file its identifiers resolve to.
#ifndef DtdFamily_INCLUDED
#define DtdFamily_INCLUDED 1

#include "config.h"
#include "StringC.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Entity;

class DtdFamily {
public:
  enum Kind { other, linuxDoc, docBook, html };
  // HTML's three DTDs; HTML 3.2 counts as transitional.
  enum Flavour { strict, transitional, frameset };

  DtdFamily() : kind_(other), flavour_(transitional) { }
  // The family of the DOCTYPE whose external subset is `doctype` (null
  // when it has none: other).
  static DtdFamily of(const Entity *doctype);
  // The same from the subset's public identifier (null when it has none)
  // and its effective system identifier, as the parser resolved it.
  static DtdFamily of(const StringC *publicId, const StringC &effectiveSystemId);

  Kind kind() const { return kind_; }
  Flavour flavour() const { return flavour_; }

private:
  DtdFamily(Kind kind, Flavour flavour) : kind_(kind), flavour_(flavour) { }
  static DtdFamily ofPublicId(const StringC &publicId);
  static DtdFamily ofFile(const StringC &effectiveSystemId);

  Kind kind_;
  Flavour flavour_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdFamily_INCLUDED */
