// An output directory replaced in one step: the run builds its files in a
// hidden sibling of the directory and exchanges the two with one rename.
//
// Owns the sibling, the list of the previous run's files (the manifest it
// left in the directory) and the directories made in the sibling. Used by
// PendingFiles only, which decides which files go into the set and when to
// commit; it reads and writes nothing outside the directory, its sibling
// and the manifest, and never deletes recursively.
#ifndef DirectorySet_INCLUDED
#define DirectorySet_INCLUDED 1

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trexl {

class DirectorySet {
public:
  // One entry of a manifest: a file or a directory below the set's
  // directory, by its name there.
  struct Entry {
    bool isDir;
    std::string name;
    ino_t inode;
    off_t size;
    long long mtimeSec;
    long mtimeNsec;
    // A hash of the file's content (manifests of version 2).
    bool hashed;
    unsigned long long hash;
  };

  // Begins a set for the directory `dir` when it can be switched in one
  // step: not a symbolic link or a mount point, not the current directory
  // or above it, and either absent or holding exactly what the previous
  // run's manifest lists, unchanged. `mayWriteManifest` tells whether a
  // run that cannot switch may still leave a manifest for the next one.
  // Where the directory is one a manifest is kept for, the manifest is read
  // either way (changedSince() asks it).
  bool begin(const std::string &dir, bool &mayWriteManifest);
  // Whether the file at `path` is one the previous run's manifest lists,
  // changed since (its size, modification time or content): edited.
  bool changedSince(const std::string &path) const;
  // Whether the manifest named what is not plainly below the directory
  // (an absolute name, "..", an empty component): nothing it lists is
  // touched then.
  bool untrustedManifest() const { return untrusted_; }
  bool active() const { return state_ == building; }
  // The full form of the set's directory (begun or not).
  const std::string &directory() const { return dir_; }
  // Whether `path` lies below the set's directory.
  bool contains(const std::string &path) const;
  // Where `path` below the set's directory is built: in the sibling.
  std::string inSibling(const std::string &path) const;
  // Makes the directories of `path` (which contains() names) in the
  // sibling; false with errno set on failure.
  bool makeDirectories(const std::string &path);

  // The steps of the commit, in order. Writes the manifest of the new set
  // (flushed to disk); `files` are the final paths of the set's files.
  bool writeManifest(const std::vector<std::string> &files);
  // Flushes the sibling's directories and its parent to disk.
  bool syncDirectories();
  // Puts the sibling in the directory's place: one exchange, or one
  // rename where there was no directory. False with errno set when the
  // file system cannot (nothing changed then).
  bool exchange();
  // Where exchange() failed: the set's files are to be moved out of the
  // sibling one by one; their directories are made in the directory itself.
  void moveOut() { state_ = movingOut; }
  // After exchange(): deletes the listed files of the previous set, which
  // the sibling now holds, and the sibling if it is then empty. Returns
  // the sibling's path when something stays there, else empty.
  std::string removePrevious(const std::function<void()> &step);

  // Removes the sibling and the directories made in it, once the files
  // built there are gone (safe in a signal handler: only unlink and rmdir).
  void discard() const;

  // A manifest of the files `files` (final paths below `dir`) for the
  // next run, written as `dir`/.trexl-manifest through a temporary file.
  static bool writeManifestFor(const std::string &dir, const std::vector<std::string> &files);
  static const char manifestName[];

private:
  bool readPrevious();
  bool matchesPrevious(const std::string &dir, const std::string &prefix);
  bool writeEntries(const std::string &path, const std::string &root,
                    const std::vector<std::string> &files) const;

  enum State { idle, building, movingOut, switched };
  State state_ = idle;
  bool dirExisted_ = false;
  std::string dir_;
  std::string parent_;
  std::string sibling_;
  std::string manifestPath_;
  mode_t mode_ = 0;
  std::vector<Entry> previous_;
  std::map<std::string, const Entry *> listed_;
  bool untrusted_ = false;
  // Made in the sibling, outermost first.
  std::vector<std::string> made_;
};

} // namespace trexl

#endif /* not DirectorySet_INCLUDED */
