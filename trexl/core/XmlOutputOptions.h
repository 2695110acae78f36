// The output flags and the setup of one conversion: what every part of the
// writer may read and none changes once the handler is built.
#ifndef XmlOutputOptions_INCLUDED
#define XmlOutputOptions_INCLUDED 1

#include "config.h"
#include "Boolean.h"

namespace trexl {
class SourceFiles;
}

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class CodingSystem;
class SdataCharTable;

// The -x flags, all off until the application sets its defaults.
struct XmlOutputOptions {
  XmlOutputOptions()
  : nlInTag(0), id(0), notation(0), ndata(0), comment(0), cdata(0), lower(0),
    piEscape(0), empty(0), attlist(0), reportEnts(0), reportIS(0), expExt(0),
    expInt(0), intDecl(0), extDecl(0), sdataAsPi(0), sdataAsChars(0), preserveCase(0),
    overwrite(0), writeOutsideOutDir(0), elements(0)
  {
  }
  PackedBoolean nlInTag;
  PackedBoolean id;
  PackedBoolean notation;
  PackedBoolean ndata;
  PackedBoolean comment;
  PackedBoolean cdata;
  PackedBoolean lower;
  PackedBoolean piEscape;
  PackedBoolean empty;
  PackedBoolean attlist;
  PackedBoolean reportEnts;
  PackedBoolean reportIS;
  PackedBoolean expExt;
  PackedBoolean expInt;
  PackedBoolean intDecl;
  PackedBoolean extDecl;
  PackedBoolean sdataAsPi;
  PackedBoolean sdataAsChars;
  PackedBoolean preserveCase;
  PackedBoolean overwrite;
  PackedBoolean writeOutsideOutDir;
  PackedBoolean elements;
};

// Where the output goes and what it names, beside the flags.
struct XmlOutputSetup {
  XmlOutputSetup()
  : outputDir(0), dtdLoc(0), dtdPubId(0), dtdFile(0), documentPath(0), sdataChars(0),
    sources(0), filenames(0), expansionFactor(0), valueExpansionLimit(0)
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
  // The file the document is written to with -o (null: standard output);
  // the DOCTYPE names the side files relative to its directory.
  const char *documentPath;
  // Which SDATA entities stand for characters (not owned; may be null).
  const SdataCharTable *sdataChars;
  // The files the run reads, which no output may overwrite (not owned;
  // may be null).
  const trexl::SourceFiles *sources;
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
