// What becomes of a file that a run would put in place over one that an
// earlier run, or the user, left at its name.
//
// A name's standing: nothing there; trexl's own, as it last wrote it;
// edited since (or committed with the user's edits in it, kept or merged);
// the user's own (a file no manifest lists: never replaced unasked); or no
// regular file. The way on for an edited file: kept as it is where the new
// conversion is its base (its source did not change; unless
// -x overwrite-edited alone asks to replace it), merged with the new
// conversion under -x merge, replaced with a copy kept under
// -x overwrite-edited (where a merge does not take), or refused. A
// conflict that the user merged by hand (the file changed since the run
// that left it) takes the conversion then as its base.
//
// Owns the flags that choose; reads the manifest it is given (not owned),
// the files and their bases, bounded. Used by PendingFiles at the commit,
// before signals are blocked.
#ifndef EditedFiles_INCLUDED
#define EditedFiles_INCLUDED 1

#include "files/Manifest.h"
#include "files/ThreeWayMerge.h"

#include <string>

namespace trexl {

class EditedFiles {
public:
  enum Standing { fresh, unedited, edited, usersOwn, notRegular };
  enum Outcome { replace, replaceWithCopy, keep, merged, conflict, refuse };
  struct Decision {
    Standing standing = fresh;
    Outcome outcome = replace;
    // The previous run's entry of the name (null: none).
    const Manifest::Entry *entry = 0;
    // merged: the merged bytes. keep, conflict: the base, to be kept.
    std::string bytes;
    // The new conversion, where it was read.
    std::string conversion;
    // conflict: why the merge did not take.
    std::string why;
  };
  // What merging and comparing read of one file at most.
  static const size_t maxFileBytes = size_t(256) << 20;

  EditedFiles() = default;
  void setFlags(bool merge, bool overwrite)
  {
    merge_ = merge;
    overwrite_ = overwrite;
  }
  bool overwrites() const { return overwrite_; }

  // Where the file at `path` stands, named `name` in the directory whose
  // manifest is `manifest`; `named` (the -o file: the user named it) is
  // never the user's own.
  static Standing standing(const std::string &path, const std::string &name,
                           const Manifest &manifest, bool named,
                           const Manifest::Entry *&entry);
  // The way on for the file at `path` (named `name`, of `kind`) whose new
  // conversion is the file `conversion`; its base, if the manifest trusts
  // one, at `basePath`.
  Decision decide(const std::string &path, const std::string &name, const Manifest &manifest,
                  bool named, const std::string &conversion, const std::string &basePath,
                  ThreeWayMerge::Kind kind) const;

private:
  // The base at `basePath` where it is the one `entry` names, into `bytes`.
  static bool trustedBase(const Manifest::Entry &entry, const std::string &basePath,
                          std::string &bytes);
  static bool resolvedConflict(const std::string &path, const std::string &name,
                               const Manifest &manifest, const Manifest::Entry &entry,
                               std::string &base);
  void mergeInto(Decision &decision, const std::string &path, ThreeWayMerge::Kind kind) const;

  bool merge_ = false;
  bool overwrite_ = false;
};

} // namespace trexl

#endif /* not EditedFiles_INCLUDED */
