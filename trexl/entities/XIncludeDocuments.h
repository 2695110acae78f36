// Under -x xinclude: a preserved external entity whose text is one
// element (blanks around it aside) becomes an XML document of its own,
// which XML tools can open, validate and transform alone, and is included
// where it is referenced with <xi:include href="..."/>. Its DOCTYPE names
// the DTD's file of -t and pulls in the side files, so that it declares
// every entity it references; nothing of trexl's own stands at its top
// level (XInclude would include it). Any other entity stays an entity
// reference, with a warning.
//
// An entity's file keeps its text as an entity until the document ends,
// so that later references compare with it as with any other; then
// writeDocuments() rewrites each file as its document.
//
// Owns, for each entity to be made a document, its files' names, its
// element's extent and type, and the blanks around the element (written
// around each include). Reads back and rewrites the entity files through
// the output files; writes includes through the content writer. Called by
// the preserved entities when an entity's first reference completes and
// at each reference, and by the handler when the document ends.
#ifndef XIncludeDocuments_INCLUDED
#define XIncludeDocuments_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "Location.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"

#include <map>
#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class OutputCharStream;
class OutputFiles;

class XIncludeDocuments {
public:
  // `setup`: the XML DTD that -l and -p name, which each document's
  // DOCTYPE names too.
  XIncludeDocuments(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                    ContentWriter &content, OutputFiles &files, CmdLineApp &app);
  // What every preserved external entity's file begins with: an XML
  // declaration, which an entity's text declaration may be too.
  StringC fileStart();
  // Whether the entity `name`, converted into the pending file `temp`
  // whose final name is `finalPath`, is one element: then it is to be made
  // a document; or text alone, which a text include gives back exactly:
  // then its file is to hold the text, included with parse="text". Else
  // why not is noted, for the summary at the end. One pass over the file;
  // memory: the blanks around its element.
  bool makeDocument(const StringC &name, const std::string &temp, const std::string &finalPath);
  // The entity `name`, whose file is that of the document `owner`, is
  // included as `owner` is.
  void shareDocument(const StringC &name, const StringC &owner);
  bool isDocument(const StringC &name) const { return byName_.count(key(name)) > 0; }
  // The include of `name` in the current output, a file whose final name
  // is `includingFile` (empty: standard output, in the current directory).
  void writeInclude(const StringC &name, const std::string &includingFile);
  // Rewrites each entity file to be made a document as that document, or
  // as its text, at the end of the document, and says, a line for each
  // reason, which entities stayed references. One pass over each file.
  void writeDocuments();

private:
  struct Document {
    std::string temp, file;
    StringC root;
    size_t begin, end;
    StringC before, after;
    // Included as its text.
    bool text;
  };
  // The entities that stayed references for one reason, how many, and the
  // first names.
  struct Reason {
    unsigned long count = 0;
    StringC names;
  };
  static std::basic_string<Char> key(const StringC &name)
  {
    return std::basic_string<Char>(name.data(), name.size());
  }
  void writeDocument(const Document &document);
  void writeText(const Document &document);
  void noteReason(const char *why, const StringC &name);
  void reportReasons();
  void writeDoctype(OutputCharStream &os, const Document &document);
  void writeNamedDtd(OutputCharStream &os, const std::string &dir);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  OutputFiles &files_;
  CmdLineApp &app_;
  const char *dtdLoc_;
  const char *dtdPubId_;
  // At most one per external entity the DTD declares.
  std::vector<Document> documents_;
  std::map<std::basic_string<Char>, size_t> byName_;
  // By reason, in the order first met; at most a handful.
  std::vector<std::pair<const char *, Reason>> reasons_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XIncludeDocuments_INCLUDED */
