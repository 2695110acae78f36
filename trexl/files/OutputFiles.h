// The files a conversion writes beside the document: the side files
// extEntities.dtf and intEntities.dtf, and the entity files of the
// preserving mode, named after their system identifiers below the output
// directory.
//
// Owns the side files and their streams, the output directory, the names
// of the entity files created so far, and the encoding every file is
// written in. Every file is a pending one (PendingFiles.h) until the run is
// complete. Called by the handler (the side files), the preserved entities
// (entity files and their declarations) and the DOCTYPE writer (the side
// files' references); it never writes to the document.
#ifndef OutputFiles_INCLUDED
#define OutputFiles_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "CmdLineApp.h"
#include "OutputByteStream.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "Vector.h"
#include "core/XmlOutputOptions.h"
#include "files/EntityFileNames.h"
#include "files/Manifest.h"
#include "files/OutputDirectory.h"
#include "text/OutputStreams.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class OutputFiles {
public:
  // `encodingName`: the name given with -b, empty for UTF-8.
  OutputFiles(const XmlOutputOptions &options, const XmlOutputSetup &setup,
              const StringC &encodingName, CmdLineApp &app);
  // Deletes the side files' streams without writing: finish() first.
  ~OutputFiles();
  // Writes out and closes the side files.
  void finish();
  // Says why the output file `name` could not be opened (errno `error`:
  // a directory, a link, or the system's reason), for every output file
  // alike, and ends the run.
  [[noreturn]] static void cannotOpen(CmdLineApp &app, const StringC &name, int error);

  // Creates the side files that the expansion flags ask for; one that
  // cannot be created is a fatal condition (trexl::FatalError).
  void createSideFiles();
  // The stream of intEntities.dtf (null unless created).
  OutputCharStream *intEntities() const { return intEnts_; }
  // Declares a kept external entity in extEntities.dtf, naming its file
  // by `declPath` (relative to the side file).
  void declareExternalEntity(const StringC &name, const StringC &declPath);
  // The parameter entities that pull in the side files the flags ask for,
  // each named from the directory `fromDir`, or else as the document names
  // it (relative to the -o file's directory, or as the output directory was
  // given). Writes nothing when none is asked for.
  void writeSideFileReferences(OutputCharStream &os, const std::string *fromDir);
  // The URL of `path` from a file in the directory `dir`.
  static StringC referenceFrom(const std::string &path, const std::string &dir);
  // The DTD's file of -t as it was written (empty without -t), and the
  // document's final name (empty: standard output).
  void setDtdFile(const std::string &path) { dtdFilePath_ = path; }
  const std::string &dtdFile() const { return dtdFilePath_; }
  std::string documentFile() const { return documentPath_ ? documentPath_ : ""; }

  // The final path of the file of an external entity whose system
  // identifier is `systemId`, below the output directory (its directories
  // made); ends the run when it would lie outside and that is not
  // allowed, or when the identifier of the entity `entity` holds a line
  // break.
  std::string entityFilePath(const StringC &systemId, const StringC &entity);
  // The entity whose file `path` already is: one of the same source file
  // (`source`, as it was found, by device and inode: `path` becomes that
  // entity's file whatever the spelling), or of the same system
  // identifier; else null. Where `path` is another source's file, or the
  // document's, it becomes the first numbered name that no file of this
  // run has, with a warning that names both.
  const StringC *fileOwner(std::string &path, const StringC &entity, const StringC &systemId,
                           const std::string &source);
  // Opens the file for `path` (in: its final name; out: its temporary
  // name) for `entity`; `declPath` receives the URL its declaration gives
  // it.
  CheckedOutputByteStream *openEntityFile(std::string &path, const StringC &entity,
                                          const StringC &systemId, const std::string &source,
                                          StringC &declPath, std::string &finalPath);
  // Decodes a file this run wrote in the output encoding, open at `fd` or
  // else in `bytes`, handing the characters to `each` a chunk at a time
  // (line feeds as record ends) without `start`, what the file began
  // with. False when it cannot be read.
  bool readBack(int fd, const std::string *bytes, const StringC &start,
                const std::function<void(const StringC &)> &each);
  // Gives up the file opened for `temp`: it is not to be put in place.
  void abandon(const std::string &temp);
  // The pending file `temp` started again, empty, to be written in place
  // of what it held (a document of its own), which `readFd` receives a
  // descriptor to read.
  CheckedOutputByteStream *rewriteFile(const std::string &temp, int &readFd);
  // An unnamed file to convert a later reference into; `readFd` receives a
  // second descriptor to read it back.
  CheckedOutputByteStream *openScratchFile(int &readFd);
  // A character stream in the output encoding over `bytes` (not owned).
  OutputCharStream *makeStream(OutputByteStream *bytes);
  // "<?xml encoding=...?>" for -b, empty for UTF-8, after the byte order
  // mark that UTF-16 needs: what entity files begin with.
  StringC textDeclaration();
  // "<?xml version="1.0" encoding="..."?>" (UTF-8 without -b), after the
  // byte order mark that UTF-16 needs: both a document's XML declaration
  // and an entity's text declaration, for an entity that may become a
  // document (-x xinclude).
  StringC xmlDeclaration();
  // The start of a file trexl writes beside the document: its text
  // declaration (one for UTF-8 too with `declareUtf8`) and a comment that
  // says who wrote it.
  void writeFileHeader(OutputCharStream &s, bool declareUtf8);
  // The output encoding's name ("UTF-8" without -b), and whether it is
  // UTF-8.
  StringC encodingLabel() const;
  bool encodingIsUtf8() const { return encodingName_.size() == 0; }
  // Whether the output encoding needs a byte order mark (UTF-16).
  Boolean byteOrderMark() const { return byteOrderMark_; }

  // Creates the directory `path` and every missing directory above it
  // (never the root). Returns 0 when `path` exists afterwards, -1 when
  // creating `path` itself failed; each level that fails is reported.
  int maybeCreateDirectories(const std::string &path);
  // Writes the converted DTD, `bytes` in the output encoding, to `path`
  // (with -x no-overwrite, the first numbered name that is free); returns
  // the name it has. The caller has decided that `path` may be replaced.
  // Outside the output directory `base` (the conversion, where `bytes`
  // holds the user's edits merged in) goes beside it too, as its base
  // (besideName()); below it, its manifest keeps the base.
  std::string writeDtdFile(const std::string &path, const std::string &bytes,
                           const std::string &base);
  // Where the output directory merges the file written at `path` with the
  // user's edits, it gains `mark` after its first `at` bytes.
  void markMerges(const std::string &path, size_t at, const std::string &mark);
  // Whether `path` lies below the output directory whose manifest keeps
  // what is written there.
  bool inKeptDirectory(const std::string &path) const;
  // Where the base or the copy of a file outside it is kept: in the hidden
  // folder beside it (DIR/.trexl/base/NAME).
  static std::string besideName(const std::string &path, trexl::Manifest::Role role);
  // Writes `bytes` to `path` when the run is complete (a base, a copy, a
  // conflict file); ends the run when it cannot be opened.
  void addBeside(const std::string &path, trexl::Manifest::Role role, const std::string *bytes);
  // What becomes of edited files, said when the run is complete.
  trexl::CommitReport &report();
  // Whether an output file may be written at `path`: not over the
  // document being written nor over a file the run reads. Where it may
  // not, `report` says so and ends the run.
  bool mayWrite(const std::string &path, bool report);
  // Whether `path` is a file of the previous run's output set, which is
  // built anew.
  bool inOutputSet(const std::string &path) const;
  // A path as messages show it, and a name of the document's characters
  // as a path.
  StringC pathToStringC(const std::string &path);
  std::string stringCToPath(const StringC &name);

private:
  OutputFiles(const OutputFiles &);     // undefined
  void operator=(const OutputFiles &);  // undefined

  OutputCharStream *createSideFile(const char *name, CheckedOutputByteStream *&file,
                                   std::string &path);
  CheckedOutputByteStream *openOutputFile(std::string &path, std::string &temp);
  StringC sideFileReference(const std::string &path);
  StringC documentName();

  const XmlOutputOptions &options_;
  CmdLineApp &app_;
  const char *outputDir_;
  const char *documentPath_;
  const trexl::SourceFiles *sources_;
  trexl::PendingFiles &pending_;
  const OutputCodingSystem *filenames_;
  StringC encodingName_;
  Boolean byteOrderMark_;
  OutputCharStream *extEnts_;
  OutputCharStream *intEnts_;
  CheckedOutputByteStream *extEntFile_;
  CheckedOutputByteStream *intEntFile_;
  std::string dtdFilePath_;
  std::string extEntsPath_;
  std::string intEntsPath_;
  EntityFileNames names_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not OutputFiles_INCLUDED */
