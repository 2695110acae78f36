// The DTD's file of its own (-t): what every document of the DTD shares,
// the conversion of its external subset parsed by itself, shared by the
// documents of a collection in any order. A document's internal subset
// keeps what it declares on top of that: new declarations, and general
// entities it declares first (XML binds the first, as SGML does). A
// document whose internal subset changes a declaration the file holds (a
// parameter entity that changes a model, a second attribute list) gets a
// file of its own beside it, named after what it changes, the same for
// every document that changes the same.
//
// A file whose header (DtdFileHeader.h) has the document's fingerprint is
// taken as it is, edited or not: nothing is converted again, and the
// internal subset keeps what the document's declares. A file of another
// DTD, of other flags, or not written by trexl is never replaced; one of
// older sources is. One edited since, outside the output directory (whose
// manifest decides for the files below it), is merged with the new
// conversion from the base kept beside it (-x merge), or replaced with a
// copy kept beside it (-x overwrite-edited); else the run ends.
//
// Owns the file's name and what shapes its conversion, and the entity of
// the document's external subset once the DTD starts. Converts through
// the declaration writer (the external subset by itself quietly: the
// document's conversion says it all), writes through the output files.
// Called by the DOCTYPE writer once per document.
#ifndef DtdFile_INCLUDED
#define DtdFile_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "Entity.h"
#include "SgmlParser.h"
#include "core/QuietMessenger.h"
#include "core/XmlOutputOptions.h"
#include "dtd/DeclarationWriter.h"
#include "dtd/DtdDeclarations.h"
#include "dtd/DtdFileHeader.h"

#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class Dtd;
class OutputFiles;

class DtdFile {
public:
  DtdFile(const XmlOutputOptions &options, const XmlOutputSetup &setup,
          DeclarationWriter &declarations, OutputFiles &files, QuietMessenger &mgr,
          CmdLineApp &app);
  // The DOCTYPE's external subset, `doctype` (null when it has none).
  void dtdStarted(const ConstPtr<Entity> &doctype) { doctype_ = doctype; }
  // Puts the file in place for the document's `dtd` and gives what the
  // document's internal subset must declare on top of it; returns the
  // file's name as written (a numbered one with -x no-overwrite). Ends
  // the run where the file cannot be the document's.
  std::string write(const Dtd &dtd, DtdDeclarations &internal);

private:
  DtdFileHeader headerFor(const Dtd &dtd);
  bool matches(const std::string &path, const DtdFileHeader &ours);
  bool findMatching(std::string &path, const DtdFileHeader &ours);
  std::string headerBytes(const DtdFileHeader &header);
  std::string declarationBytes(const DtdDeclarations &declarations);
  std::string place(const std::string &at, DtdFileHeader &header,
                    const DtdDeclarations &declarations, bool numbered);
  std::string ownFileName(const std::vector<const DtdDeclarations::Declaration *> &changed);
  bool replaceable(const std::string &path, const DtdFileHeader &ours, std::string &bytes,
                   DtdFileHeader &theirs);
  std::string settleEdited(const std::string &path, const std::string &edited,
                           const DtdFileHeader &theirs, const std::string &bytes,
                           size_t headerLength);
  std::string editedLine();
  StringC externalSubsetFile(const Dtd &dtd);

  const XmlOutputOptions &options_;
  std::string path_;
  // The flags and version that shape the conversion (in the fingerprint;
  // the flags in the header).
  std::string shape_;
  StringC flags_;
  const SgmlParser *parser_;
  DeclarationWriter &declarations_;
  OutputFiles &files_;
  QuietMessenger &mgr_;
  CmdLineApp &app_;
  ConstPtr<Entity> doctype_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdFile_INCLUDED */
