// The names of the entity files of the preserving mode: below the output
// directory, after each entity's system identifier (".sgm" and ".sgml"
// become ".xml"), one file for one source file whatever its spelling, and
// a numbered name where another source's file, or the document, has the
// name.
//
// Owns the files named so far: the entity, the system identifier and the
// source file each was made for. Used by the output files, which make the
// directories and open the files.
#ifndef EntityFileNames_INCLUDED
#define EntityFileNames_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "CodingSystem.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"

#include <string>
#include <sys/types.h>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class EntityFileNames {
public:
  // `outputDir` and `filenames` (how system identifiers become file
  // names) outlive it.
  EntityFileNames(const XmlOutputOptions &options, const char *outputDir,
                  const OutputCodingSystem *filenames, trexl::PendingFiles &pending,
                  CmdLineApp &app);
  // The path below the output directory of the file of an external entity
  // `entity` whose system identifier is `systemId`, suffix not yet given;
  // ends the run when it would lie outside and that is not allowed, or
  // when the identifier holds a line break.
  std::string place(const StringC &systemId, const StringC &entity);
  // The entity whose file `path` already is: one of the same source file
  // (`source`, as it was found, by device and inode: `path` becomes that
  // entity's file whatever the spelling), or of the same system
  // identifier; else null. Where `path` is another source's file, or the
  // document's, it becomes the first numbered name that no file of this
  // run has, with a warning that names both.
  const StringC *owner(std::string &path, const StringC &entity, const StringC &systemId,
                       const std::string &source);
  // The file `path` is made for `entity`.
  void made(const std::string &path, const StringC &entity, const StringC &systemId,
            const std::string &source);
  // Gives `name` the suffix ".xml": ".sgm" and ".sgml" after the last '.'
  // are replaced, ".xml" is kept, anything else gets ".xml" appended.
  static void convertSuffix(std::string &name);

private:
  struct EntityFile {
    std::string path;
    StringC entity;
    StringC systemId;
    // The source file, where it could be told (`identified`).
    bool identified;
    dev_t device;
    ino_t inode;
  };
  bool withinOutputDirectory(const std::string &dirs) const;
  const EntityFile *madeFor(const std::string &path) const;
  const EntityFile *madeFrom(const std::string &source) const;
  // What `source` is, by device and inode, into `made`.
  static void identify(const std::string &source, EntityFile &made);

  const XmlOutputOptions &options_;
  const char *outputDir_;
  const OutputCodingSystem *filenames_;
  trexl::PendingFiles &pending_;
  CmdLineApp &app_;
  std::vector<EntityFile> entityFiles_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not EntityFileNames_INCLUDED */
