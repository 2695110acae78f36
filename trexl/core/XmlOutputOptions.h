// The output flags and the setup of one conversion: what every part of the
// writer may read and none changes once the handler is built, but for the
// flags -x xhtml implies, which the handler sets when the DTD is HTML's.
#ifndef XmlOutputOptions_INCLUDED
#define XmlOutputOptions_INCLUDED 1

#include "config.h"
#include "Boolean.h"

#include <cstddef>
#include <string>

namespace trexl {
class FatalLatch;
class PendingFiles;
class SourceFiles;
}

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class CodingSystem;
class SdataCharTable;
class SgmlParser;

// The -x flags, each at its default (OutputFlags.def), and what follows
// from several of them together, set by settle() once the command line is
// read and before anything else reads the options.
struct XmlOutputOptions {
#define TREXL_FLAG(member, keyword, on, help) bool member = on;
#include "core/OutputFlags.def"
#undef TREXL_FLAG
  // The DOCTYPE pulls in the side file of the entities kept as
  // references: only when they are not expanded.
  bool pullsInInternalEntities = false;
  bool pullsInExternalEntities = false;
  void settle()
  {
    // The source's line breaks in tags take the place of those of nl-in-tag.
    if (layout)
      nlInTag = false;
    pullsInInternalEntities = internalDecl && !expandInternal;
    pullsInExternalEntities = externalDecl && !expandExternal;
  }
};

// One row of the table of -x keywords.
struct OutputFlag {
  const char *keyword;
  bool XmlOutputOptions::*member;
  bool on;
  const char *help;
  // The member's own name, which the table's test compares with the keyword.
  const char *memberName;
};

// The rows, in the order of OutputFlags.def.
extern const OutputFlag outputFlags[];
extern const size_t outputFlagCount;
// The row of `keyword`, or null.
const OutputFlag *findOutputFlag(const char *keyword);
// The keyword nearest to `keyword` (by edits, letter case aside), or null
// when none is near enough to be meant.
const char *nearestOutputFlag(const char *keyword);

// Where the output goes and what it names, beside the flags.
struct XmlOutputSetup {
  XmlOutputSetup()
  : outputDir(0), dtdLoc(0), dtdPubId(0), dtdFile(0), parser(0), documentPath(0),
    sdataChars(0), sources(0), pending(0), fatal(0), filenames(0), expansionFactor(0),
    valueExpansionLimit(0)
  {
  }
  // Where preserved entities and the side files go (null: ".").
  const char *outputDir;
  // The XML DTD that the DOCTYPE names (either may be null; a public
  // identifier only with a system identifier).
  const char *dtdLoc;
  const char *dtdPubId;
  // Where the converted DTD is written (null: nowhere); the DOCTYPE names
  // it unless -l names another.
  const char *dtdFile;
  // What decides the converted DTD besides the DTD itself, as its file's
  // header names it ("-x lower -i draft"; empty: the defaults); and the
  // document's parser, which parses the external subset by itself too
  // (not owned).
  std::string dtdFlags;
  const SgmlParser *parser;
  // The file the document is written to with -o (null: standard output);
  // the DOCTYPE names the side files relative to its directory.
  const char *documentPath;
  // Which SDATA entities are written as the characters they stand for
  // (not owned; null when none is: sdata-as-chars off, or sdata-as-pis on).
  SdataCharTable *sdataChars;
  // The files the run reads, which no output may overwrite (not owned;
  // may be null).
  const trexl::SourceFiles *sources;
  // The run's pending outputs, through which every output file is opened
  // (not owned).
  trexl::PendingFiles *pending;
  // Where a fatal condition met inside the parse is recorded (not owned).
  trexl::FatalLatch *fatal;
  // How system identifiers become file names, as the input's are found
  // (not owned; null: the application's input coding system).
  const CodingSystem *filenames;
  // The bound on entity expansion: at most this many characters
  // delivered per byte read from storage, once 8 MiB are (0: none); and
  // how much the references of one attribute value may expand to, which
  // the parser holds in memory (0: no limit).
  unsigned long expansionFactor;
  unsigned long valueExpansionLimit;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XmlOutputOptions_INCLUDED */
