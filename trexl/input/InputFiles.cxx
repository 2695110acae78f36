/*
 * Builds the entity manager through which the parser opens its input, with storage managers for
 * files, descriptors, URLs, literals and notations, and a list of catalogs. The methods that add
 * catalogs and search directories just collect, and makeEntityManager reads what they gathered, so
 * they have to be called before it. Command-line entries go ahead of those from the environment,
 * where built-in defaults stand in for an unset variable. The main file manager and the descriptor
 * manager share sources_ and the decoding reporter.
 */
#include "input/InputFiles.h"

#include "input/InputEncodings.h"
#include "input/SourceStorage.h"

#include "LiteralStorage.h"
#include "NotationStorage.h"
#include "SOEntityCatalog.h"
#include "URLStorage.h"

#include <cstdlib>
#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// The library's defaults where the environment names none.
static const char defaultSearchPath[] = "/usr/local/share/sgml:/usr/share/sgml";
static const char defaultCatalogFiles[] = "/etc/sgml/catalog";

// The parts of a colon-separated list, empty ones included.
static std::vector<std::string> splitPath(const char *list)
{
  std::vector<std::string> parts;
  const char *start = list;
  for (const char *p = list;; p++)
    if (*p == ':' || *p == '\0') {
      // "a::b" gives a, an empty part and b. An empty list gives one empty part, which is why
      // callers test for an empty string first.
      parts.push_back(std::string(start, p - start));
      if (*p == '\0')
        break;
      start = p + 1;
    }
  return parts;
}

InputFiles::InputFiles() : restrictReading_(0), filenames_(0)
{
}

void InputFiles::addCatalog(const char *sysid)
{
  catalogs_.push_back(sysid);
  sources_.addPath(sysid);
}

void InputFiles::addSearchDirectory(const char *dir)
{
  searchDirs_.push_back(dir);
}

void InputFiles::addSearchPath(CmdLineApp &app, PosixStorageManager &storage,
                               const char *path)
{
  if (!*path)
    return;
  for (const std::string &dir : splitPath(path))
    storage.addSearchDir(app.convertInput(dir.c_str()));
}

Ptr<ExtendEntityManager> InputFiles::makeEntityManager(CmdLineApp &app,
                                                       Boolean internalCharsetIsDocCharset,
                                                       InputEncodings &encodings)
{
  const CharsetInfo *charset = &app.systemCharset();
  const CodingSystem *latin1;
  // `latin1` is set in every case, and is null unless detection is in force.
  filenames_ = encodings.filenameCodingSystem(app, latin1);
  SourceFileStorageManager *files = new SourceFileStorageManager(
    charset, filenames_, restrictReading_, sources_, encodings.reporter());
  if (latin1) {
    // Not registered with the entity manager: it is reached as the fallback of `files`, while
    // latin1Files_ owns it, so this object must outlive the manager.
    latin1Files_.reset(new PosixStorageManager("OSFILE", charset, latin1, 5, restrictReading_));
    files->setFallback(latin1Files_.get(), latin1);
  }
  const char *searchPath = getenv("SGML_SEARCH_PATH");
  // Both file managers search the same directories in the same order. The cast gives the list one
  // element type; its second entry is null without a fallback.
  for (PosixStorageManager *storage : { (PosixStorageManager *)files, latin1Files_.get() }) {
    if (!storage)
      continue;
    for (const std::string &dir : searchDirs_)
      storage->addSearchDir(app.convertInput(dir.c_str()));
    addSearchPath(app, *storage, searchPath ? searchPath : defaultSearchPath);
  }
  Ptr<ExtendEntityManager> manager(
    ExtendEntityManager::make(files, encodings.defaultCodingSystem(app),
                              app.inputCodingSystemKit(), internalCharsetIsDocCharset));
  manager->registerStorageManager(
    new SourceFdStorageManager(charset, sources_, encodings.reporter()));
  manager->registerStorageManager(new URLStorageManager("URL"));
  manager->registerStorageManager(new LiteralStorageManager("LITERAL"));
  manager->registerStorageManager(new NotationStorageManager("CLSID"));
  manager->registerStorageManager(new NotationStorageManager("MIMETYPE"));
  // Catalogs named on the command line must exist; those of the
  // environment need not.
  Vector<StringC> catalogs;
  // These must go in first, because catalogs_.size() is passed below as the number of leading
  // entries that have to exist. With two here and "x:y" in the environment, the list has four
  // entries and the count is 2.
  for (const std::string &catalog : catalogs_)
    catalogs.push_back(app.convertInput(catalog.c_str()));
  const char *catalogFiles = getenv("SGML_CATALOG_FILES");
  // Unset means the default catalog; set but empty means none.
  if (!catalogFiles)
    catalogFiles = defaultCatalogFiles;
  if (*catalogFiles)
    for (const std::string &catalog : splitPath(catalogFiles))
      catalogs.push_back(app.convertInput(catalog.c_str()));
  const char *useDocumentCatalog = getenv("SP_USE_DOCUMENT_CATALOG");
  // Document catalogs are in use unless the variable is "no", in capitals or not, or "0"; an empty
  // value leaves them on.
  Boolean documentCatalogs = !useDocumentCatalog
                             || (strcasecmp(useDocumentCatalog, "NO") != 0
                                 && strcmp(useDocumentCatalog, "0") != 0);
  manager->setCatalogManager(SOCatalogManager::make(catalogs, catalogs_.size(), charset,
                                                    charset, documentCatalogs));
  return manager;
}

#ifdef SP_NAMESPACE
}
#endif
