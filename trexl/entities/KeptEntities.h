// What each preserved entity's reference stands for once it is declared,
// and whether a later reference converts to the same.
//
// Owns the table of kept entities: the file of an external entity (kept
// in memory too when small, so that later references are compared without
// reading it again) and the replacement text of an internal one. Called
// by the preserved entities only; reads the files it is told of and
// writes nothing.
#ifndef KeptEntities_INCLUDED
#define KeptEntities_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "Named.h"
#include "NamedTable.h"
#include "StringC.h"

#include <memory>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class KeptEntities {
public:
  // Whether the external entity `name` has its file (a later reference is
  // then compared with it).
  Boolean hasFile(const StringC &name) const;
  // Whether that file is in memory: a later reference is converted there.
  Boolean fileCached(const StringC &name) const;
  // Keeps the file at `path` (its temporary name; `finalPath`, its final
  // one) for `name`, declared with the URL `declPath`.
  void keepFile(const StringC &name, const std::string &path, const std::string &finalPath,
                const StringC &declPath);
  // Keeps the file of `owner` for `name` too: one file under two names.
  void keepSharedFile(const StringC &name, const StringC &owner);
  // The URL that the declaration of `name` gives its file, and the file's
  // final name.
  const StringC &declPathOf(const StringC &name) const { return kept_.lookup(name)->declPath; }
  const std::string &finalPathOf(const StringC &name) const
  {
    return kept_.lookup(name)->finalPath;
  }
  // Whether a later reference's conversion, in `bytes` or else in the file
  // open at `readFd`, is what the kept file holds.
  Boolean sameAsFile(const StringC &name, const std::string &bytes, int readFd) const;

  // Whether the internal entity `name` is declared.
  Boolean isKept(const StringC &name) const { return kept_.lookup(name) != 0; }
  // Keeps what the declaration of `name` with the converted `text` holds.
  void keepText(const StringC &name, const StringC &text);
  // Whether `text` converts to what the declaration of `name` holds.
  Boolean sameText(const StringC &name, const StringC &text) const;

private:
  struct KeptEntity : public Named {
    explicit KeptEntity(const StringC &name) : Named(name) { }
    std::string file;
    std::string finalPath;
    StringC declPath;
    // The file's bytes when it is small (null otherwise), one copy for all
    // the names of one file.
    std::shared_ptr<const std::string> bytes;
    StringC replacement;
  };
  KeptEntity &entry(const StringC &name);
  static void cacheFile(KeptEntity &kept);
  NamedTable<KeptEntity> kept_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not KeptEntities_INCLUDED */
