// Under -x xhtml, an HTML 4.01, 4.0 or 3.2 document written as XHTML 1.0
// of its flavour (Strict for Strict, Frameset for Frameset, Transitional
// for the rest): XHTML's DOCTYPE, its namespace on the document element,
// and which attribute values keep the case the author typed (ID, IDREF
// and NAME values, which HTML's SGML declaration folds while a link's
// href="#Foo" does not).
//
// Owns whether the document is taken as XHTML and its flavour. Told of the
// document's DTD by the handler; asked by the DOCTYPE's and the tags'
// writers.
#ifndef XhtmlVocabulary_INCLUDED
#define XhtmlVocabulary_INCLUDED 1

#include "config.h"
#include "Attribute.h"
#include "Message.h"
#include "OutputCharStream.h"
#include "dtd/DtdFamily.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class XhtmlVocabulary {
public:
  // `wanted`: -x xhtml; `dtdLoc`: -l, which names another DTD file.
  XhtmlVocabulary(bool wanted, const char *dtdLoc) : wanted_(wanted), dtdLoc_(dtdLoc) { }
  // The document's DTD is of `family`: XHTML from now on where it is
  // HTML; a warning where the flag was given for another.
  void choose(const DtdFamily &family, Messenger &mgr);
  bool on() const { return on_; }
  // " PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://..."", the system
  // identifier -l's where it is given.
  void writeIdentifiers(OutputCharStream &os) const;
  static const char *namespaceName() { return "http://www.w3.org/1999/xhtml"; }
  // Whether a value of `def` is written as typed, not as folded.
  static bool keepsTypedCase(const AttributeDefinition &def);
  // Whether the attribute named `name` (folded) is HTML's lang, which
  // XHTML wants as xml:lang too.
  static bool isLang(const StringC &name);

private:
  bool wanted_;
  const char *dtdLoc_;
  bool on_ = false;
  DtdFamily::Flavour flavour_ = DtdFamily::transitional;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XhtmlVocabulary_INCLUDED */
