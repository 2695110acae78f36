// An output directory replaced in one step: the run builds its files in a
// hidden sibling of the directory and exchanges the two with one rename.
//
// Owns the sibling and the directories made in it. Used by OutputDirectory
// only, which decides which files go into the set and gives the previous
// run's manifest (not owned); it reads and writes nothing outside the
// directory and its sibling, and never deletes recursively.
#ifndef DirectorySet_INCLUDED
#define DirectorySet_INCLUDED 1

#include "files/Manifest.h"

#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trexl {

class DirectorySet {
public:
  // Begins a set for the directory `dir` (its full path) when it can be
  // switched in one step: not a symbolic link or a mount point, not the
  // current directory or above it, and either absent or holding nothing
  // but what `previous` lists (its outputs edited or not, everything else
  // unchanged).
  bool begin(const std::string &dir, const Manifest &previous);
  bool active() const { return state_ == building; }
  // Whether `path` lies below the set's directory.
  bool contains(const std::string &path) const;
  // Where `path` below the set's directory is built: in the sibling.
  std::string inSibling(const std::string &path) const;
  // Makes the directories of `path` (which contains() names) in the
  // sibling; false with errno set on failure.
  bool makeDirectories(const std::string &path);

  // The steps of the commit, in order. Writes the manifest of the new set
  // into the sibling (flushed to disk).
  bool writeManifest(const std::vector<Manifest::Entry> &entries);
  // Flushes the sibling's directories and its parent to disk.
  bool syncDirectories();
  // Puts the sibling in the directory's place: one exchange, or one
  // rename where there was no directory. False with errno set when the
  // file system cannot (nothing changed then).
  bool exchange();
  // Where exchange() failed: the set's files are to be moved out of the
  // sibling one by one; their directories are made in the directory itself.
  void moveOut() { state_ = movingOut; }
  // After exchange(): deletes the files of the previous set, which the
  // sibling now holds, that are as the manifest lists them or that
  // `accounted` names (the new set holds what they held), and the sibling
  // if it is then empty. Returns the sibling's path when something stays
  // there, else empty.
  std::string removePrevious(const std::set<std::string> &accounted,
                             const std::function<void()> &step);

  // Removes the sibling and the directories made in it, once the files
  // built there are gone (safe in a signal handler: only unlink and rmdir).
  void discard() const;

private:
  bool matchesPrevious(const std::string &dir, const std::string &prefix);

  enum State { idle, building, movingOut, switched };
  State state_ = idle;
  bool dirExisted_ = false;
  const Manifest *previous_ = 0;
  std::string dir_;
  std::string parent_;
  std::string sibling_;
  std::string manifestPath_;
  mode_t mode_ = 0;
  // Made in the sibling, outermost first.
  std::vector<std::string> made_;
};

} // namespace trexl

#endif /* not DirectorySet_INCLUDED */
