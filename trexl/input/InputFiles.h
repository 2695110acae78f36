// What a run reads and how: the catalogs and search directories of the
// command line, and the entity manager built over storage managers that
// record every object they open.
//
// Owns the registry of sources (SourceFiles) and the options that shape
// the entity manager (-c, -D, -R, which the library's own handling sees
// too). Called by the application, before the first system identifier is
// resolved; the output files and the commit ask its sources.
#ifndef InputFiles_INCLUDED
#define InputFiles_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "ExtendEntityManager.h"
#include "PosixStorage.h"
#include "files/SourceFiles.h"

#include <memory>
#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class InputEncodings;

class InputFiles {
public:
  InputFiles();
  // The options that shape the entity manager: -c, -D, -R.
  void addCatalog(const char *sysid);
  void addSearchDirectory(const char *dir);
  void restrictReading() { restrictReading_ = 1; }
  // The catalogs of -c, as given.
  const std::vector<std::string> &catalogs() const { return catalogs_; }
  // The entity manager, as the library builds it, over storage managers
  // that record into sources(), reading as `encodings` says.
  Ptr<ExtendEntityManager> makeEntityManager(CmdLineApp &app,
                                             Boolean internalCharsetIsDocCharset,
                                             InputEncodings &encodings);
  // How system identifiers become file names (known once the entity
  // manager is built).
  const CodingSystem *filenameCodingSystem() const { return filenames_; }
  trexl::SourceFiles &sources() { return sources_; }

private:
  void addSearchPath(CmdLineApp &app, PosixStorageManager &storage, const char *path);
  std::vector<std::string> catalogs_;
  std::vector<std::string> searchDirs_;
  Boolean restrictReading_;
  trexl::SourceFiles sources_;
  const CodingSystem *filenames_;
  // Where Latin-1 file names are looked for after UTF-8 ones.
  std::unique_ptr<PosixStorageManager> latin1Files_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not InputFiles_INCLUDED */
