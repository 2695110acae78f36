// The external subset of a document's DTD, parsed by itself: what every
// document of that DTD shares, which the file of -t holds, whatever one
// document's internal subset declares first or changes.
//
// Owns the parser it parses with and the DTD that results (the DTD holds
// on to the parser's objects). The parse has the document's SGML
// declaration, catalog and -i entities (its parser's), reads as the
// document's entities are read, and reports nothing: its messages were
// the document's own, or are what a document's internal subset mends.
// Made by the DOCTYPE writer, on the parse's thread, at the end of the
// document's prolog.
#ifndef ExternalSubset_INCLUDED
#define ExternalSubset_INCLUDED 1

#include "config.h"
#include "Dtd.h"
#include "Entity.h"
#include "ParserOptions.h"
#include "Ptr.h"
#include "SgmlParser.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ExternalSubset {
public:
  // Parses the external subset that `doctype` is the entity of (null: the
  // document has none) for the document type `name`, with `parent`, the
  // document's parser.
  ExternalSubset(const SgmlParser &parent, const ConstPtr<Entity> &doctype,
                 const StringC &name);
  // What the external subset declares: empty when there is none.
  const Dtd &dtd() const { return *dtd_; }

private:
  ParserOptions options_;
  SgmlParser parser_;
  Ptr<Dtd> dtd_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not ExternalSubset_INCLUDED */
