// The output directory of the preserving mode (-d) as runs leave it: what
// the previous run's manifest lists, the edited files and the user's own,
// the bases, copies and conflict files, and the manifest for the next run.
//
// At the commit, before signals are blocked, settle() decides each pending
// output below the directory (EditedFiles): put in place (with its base,
// the bytes trexl wrote, kept in ".trexl/base/NAME"), with a copy of the
// file it replaces (".trexl/copy/NAME"), merged, left as the user left it,
// left with NAME.new and NAME.base beside it for a conflict, or refused.
// What the previous run listed and this one does not write is carried on.
//
// Owns the previous manifest, the directory set (DirectorySet) when the
// directory is switched in one step, and what settle() decided. Used by
// PendingFiles, whose files it adds to and changes.
#ifndef OutputDirectory_INCLUDED
#define OutputDirectory_INCLUDED 1

#include "files/DirectorySet.h"
#include "files/EditedFiles.h"
#include "files/Manifest.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace trexl {

class PendingFiles;
struct CommitFailure;

// What a commit did with the edited files and the user's own.
struct CommitReport {
  // Left as they are: their sources did not change.
  std::vector<std::string> kept;
  // The source's changes merged in.
  std::vector<std::string> merged;
  struct Conflict {
    std::string file;
    std::string conversion;
    std::string base;
    std::string why;
  };
  std::vector<Conflict> conflicts;
  struct Copy {
    std::string file;
    std::string copy;
  };
  std::vector<Copy> copies;
};

class OutputDirectory {
public:
  // Reads the manifest of `dir` (nothing is listed where it is untrusted
  // or refused). Not with signals blocked: reading may wait on the disk.
  // Files are named as `dir` is given.
  void read(const std::string &dir);
  Manifest::Status manifestStatus() const { return status_; }
  // Whether a directory is kept (read() was called).
  bool kept() const { return !dir_.empty(); }
  const std::string &directory() const { return dir_; }
  // Begins a set switched in one step, where the directory allows.
  void beginSet() { set_.begin(dir_, previous_); }
  DirectorySet &set() { return set_; }
  const DirectorySet &set() const { return set_; }
  void setEditFlags(bool merge, bool overwrite) { edits_.setFlags(merge, overwrite); }

  // Whether `path` lies below the directory.
  bool contains(const std::string &path) const;
  // Its name there.
  std::string nameOf(const std::string &path) const;

  // Decides every pending output of `files` below the directory and adds
  // the files that follow (bases, copies, conflict files); false with the
  // refused files in `failure`.
  bool settle(PendingFiles &files, CommitFailure &failure, CommitReport &report);
  // The new manifest's entries: the files put in place (described where
  // they are built: in the set's sibling with `inSibling`) and what is
  // carried on.
  std::vector<Manifest::Entry> entries(const PendingFiles &files, bool inSibling) const;
  // The names whose previous files the new set holds, or that it drops
  // on purpose: removed from the previous set after the exchange.
  const std::set<std::string> &accounted() const { return accounted_; }
  // File by file, after the renames: removes the conflict files this run
  // resolved and writes the manifest (through a temporary file).
  bool finishInPlace(const PendingFiles &files);

private:
  void decide(PendingFiles &files, size_t i, CommitFailure &failure, CommitReport &report);
  void keepPrevious(PendingFiles &files, size_t i, const std::string &name,
                    const std::string &base);
  void addConflict(PendingFiles &files, size_t i, const std::string &name,
                   const EditedFiles::Decision &decision, CommitReport &report);
  void carryPrevious(PendingFiles &files);
  static Manifest::Entry carriedEntry(const Manifest::Entry &previous, const std::string &at,
                                      const struct stat &status);
  std::string path(const std::string &name) const { return given_ + "/" + name; }

  // Its full path, and as it was given.
  std::string dir_;
  std::string given_;
  Manifest previous_;
  Manifest::Status status_ = Manifest::absent;
  DirectorySet set_;
  EditedFiles edits_;
  // The outputs this run decided, those left with a conflict, and those
  // whose base it wrote already.
  std::set<std::string> decided_;
  std::set<std::string> conflicted_;
  std::set<std::string> based_;
  std::set<std::string> accounted_;
  // Previous entries carried into the set, which say what an output's
  // base is.
  std::map<std::string, Manifest::Entry> carriedBases_;
  // Previous entries the new manifest lists as they are (file by file:
  // files left where they are).
  std::vector<Manifest::Entry> carried_;
  // Previous conflict files that this run resolved.
  std::vector<std::string> resolved_;
};

} // namespace trexl

#endif /* not OutputDirectory_INCLUDED */
