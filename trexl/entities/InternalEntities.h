// References to internal entities in the forms XML can hold (SDATA as
// characters, text or processing instructions; CDATA and preserved
// entities as references) and their declarations in intEntities.dtf.
//
// Owns the first-seen table of entity names: each name is declared once,
// by whichever reference comes first. Writes references through the
// content writer and declarations into a sink of their own over the
// intEntities.dtf stream it is given (not owned); names as the speller
// spells them. Called by the handler (SDATA and CDATA entity
// events), the markup writer (SDATA in attribute values) and the preserved
// entities (kept internal entities); touches no other state.
#ifndef InternalEntities_INCLUDED
#define InternalEntities_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "Event.h"
#include "Location.h"
#include "Named.h"
#include "NamedTable.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"
#include "text/TextSink.h"

#include <map>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class Entity;
class NameSpeller;

class InternalEntities {
public:
  // `sdataChars`: which SDATA entities stand for characters (not owned;
  // null when none is to be written as characters).
  InternalEntities(const XmlOutputOptions &options, const SdataCharTable *sdataChars,
                   ContentWriter &content, NameSpeller &names);
  // The stream of intEntities.dtf (null while internal entities expand).
  void setDeclarationFile(OutputCharStream *intEnts) { decls_.reset(intEnts); }

  // The text of an internal CDATA entity in content, kept as a reference
  // (internal entities not expanded); declared at its first reference.
  void outputCdataEntityReference(const DataEvent &event, const Entity &entity);
  // An SDATA reference in content or, with `inLit`, in an attribute value.
  void outputSdata(const StringC &name, const Char *text, size_t length, Boolean inLit);
  // An SDATA item of an attribute value, whose entity `loc` tells;
  // `defaulted`: of a value the document left to its default.
  void outputSdataInAttribute(const Char *p, size_t length, const Location &loc,
                              bool defaulted);
  // SGML entity text whose references may end without ";" (by another
  // character, or a record end that they swallow), with each ended by
  // ";", as XML wants them.
  static StringC withXmlReferences(const StringC &sgml);
  // Declares a preserved internal entity whose text converts to `text`.
  void declareInternalEntity(const StringC &name, const StringC &text);
  // True exactly once per entity name for the whole run.
  Boolean checkFirstSeen(const StringC &name);
  // Whether XML predefines `name` (amp, lt, gt, quot, apos): a reference
  // to it would read back with XML's meaning, so it is written in place.
  static Boolean isPredefinedName(const StringC &name);
  // Warns, once for the run, of the SDATA entities written as their text
  // although their characters were wanted, with how often each was.
  void reportPlaceholders(Messenger &mgr);

private:
  Boolean declares(const StringC &name);
  void endDeclaration();
  void outputSdataInPlace(const StringC &name, const Char *text, size_t length,
                          Boolean inLit);
  void notePlaceholder(const StringC &name);

  const XmlOutputOptions &options_;
  const SdataCharTable *sdataChars_;
  ContentWriter &content_;
  NameSpeller &names_;
  TextSink decls_;
  NamedTable<Named> entTable_;
  // The SDATA entities written as text while characters were wanted, by
  // name (at most one per entity the DTD declares), with their counts, and
  // how many of those were in attribute values left to their defaults
  // (LinuxDoc's name CDATA "&urlnam"), which -t takes care of.
  struct Placeholder {
    unsigned long count = 0;
    unsigned long inDefaults = 0;
  };
  std::map<std::basic_string<Char>, Placeholder> placeholders_;
  bool inDefault_ = false;
  void appendPlaceholders(bool inDefaults, StringC &list) const;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not InternalEntities_INCLUDED */
