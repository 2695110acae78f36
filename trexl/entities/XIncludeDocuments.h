// Under -x xinclude: a preserved external entity whose text is one
// element (blanks around it aside) becomes an XML document of its own,
// which XML tools can open, validate and transform alone, and is included
// where it is referenced with <xi:include href="..."/>. Its DOCTYPE names
// the DTD's file of -t and pulls in the side files, so that it declares
// every entity it references; nothing of trexl's own stands at its top
// level (XInclude would include it). Any other entity stays an entity
// reference, with a warning.
//
// Owns, for each entity made a document, its file's final name and the
// blanks that stood around its element (written around each include).
// Reads back and rewrites the entity's pending file through the output
// files; writes includes through the content writer. Called by the
// preserved entities when an entity's first reference completes and at
// each reference.
#ifndef XIncludeDocuments_INCLUDED
#define XIncludeDocuments_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "Location.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"

#include <map>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class OutputFiles;

class XIncludeDocuments {
public:
  XIncludeDocuments(const XmlOutputOptions &options, ContentWriter &content, OutputFiles &files,
                    CmdLineApp &app);
  // What every preserved external entity's file begins with: an XML
  // declaration, which an entity's text declaration may be too.
  StringC fileStart();
  // Makes the file of the entity `name` (its temporary name `temp`, its
  // final one `finalPath`) a document when its text is one element; else
  // warns at `refLoc` and returns false, the file as it was. `asEntity`
  // receives what the file held as an entity, what a later reference
  // converts to. In time and memory of the file's size.
  bool makeDocument(const StringC &name, const std::string &temp, const std::string &finalPath,
                    const Location &refLoc, std::string &asEntity);
  bool isDocument(const StringC &name) const { return documents_.count(key(name)) > 0; }
  // The include of `name` in the current output, a file whose final name
  // is `includingFile` (empty: standard output, in the current directory).
  void writeInclude(const StringC &name, const std::string &includingFile);

private:
  struct Document {
    std::string file;
    StringC before, after;
  };
  static std::basic_string<Char> key(const StringC &name)
  {
    return std::basic_string<Char>(name.data(), name.size());
  }
  void writeDocument(const std::string &temp, const std::string &finalPath,
                     const StringC &root, const StringC &element);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  OutputFiles &files_;
  CmdLineApp &app_;
  // At most one per external entity the DTD declares.
  std::map<std::basic_string<Char>, Document> documents_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not XIncludeDocuments_INCLUDED */
