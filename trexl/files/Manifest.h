// The list a run leaves in an output directory, ".trexl-manifest": every
// file and directory trexl keeps there, by its name below the directory,
// with its inode, size, modification time and a hash of its content, so
// that a later run tells what trexl wrote from what was changed or put
// there since. Version 3 names each file's role: an output (with the hash
// of its base, the conversion trexl last wrote for it), a base or a copy
// in the hidden folder ".trexl", or a conflict file beside its output;
// versions 1 (no hashes) and 2 (outputs only) are still read.
//
// Pure but for the one file it reads or writes and the files it
// describes. Read once a run by its output files (PendingFiles); a name
// that is not plainly below the directory, or more than maxBytes of it,
// makes it untrusted, and anything but a regular file there is refused.
#ifndef Manifest_INCLUDED
#define Manifest_INCLUDED 1

#include "core/ContentHash.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace trexl {

class Manifest {
public:
  enum Role : char { output = 'f', base = 'b', copy = 'c', conflict = 'n', directory = 'd' };
  struct Entry {
    Role role = output;
    std::string name;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;
    // The content's hash (none in version 1), of the kind of its version.
    bool hashed = false;
    ContentHash::Kind hashKind = ContentHash::xxh3;
    uint64_t hash = 0;
    // An output's base: its hash (version 3; else there is none).
    bool hasBase = false;
    uint64_t baseHash = 0;
  };
  enum Status { absent, trusted, untrusted, tooLarge, refused };

  static const char fileName[];
  // What a manifest may take: some 300,000 files' entries.
  static const size_t maxBytes = size_t(32) << 20;
  // The hidden folder beside the outputs, and where an output's base and
  // copy go in it: ".trexl/base/NAME", ".trexl/copy/NAME".
  static const char folder[];
  static std::string baseName(const std::string &name) { return std::string(folder) + "/base/" + name; }
  static std::string copyName(const std::string &name) { return std::string(folder) + "/copy/" + name; }

  // Reads the manifest of the directory `dir` (its full path). Without
  // O_NONBLOCK a planted FIFO would block the run: a file that is not
  // regular is refused; one that is too large, or malformed or naming
  // what is not plainly below `dir` (untrusted), is not read. Either way
  // nothing is listed.
  Status read(const std::string &dir);
  const Entry *find(const std::string &name) const;
  const std::vector<Entry> &entries() const { return entries_; }

  // Whether the file at `path`, whose lstat is `status`, is as `entry`
  // lists it: a directory, or a regular file of the same size, time and
  // content; with `sameInode` the same inode too.
  static bool matches(const Entry &entry, const std::string &path, const struct stat &status,
                      bool sameInode);
  // `entry` for what stands at `path` now, named `name`, in the role
  // `role`; false when it cannot be read. With `hash`, the file's hash is
  // known already (a copy of a file just hashed).
  static bool describe(const std::string &path, const std::string &name, Role role,
                       Entry &entry, const uint64_t *hash = 0);
  // The hash of the regular file at `path`; false when it cannot be read.
  static bool hashFile(const std::string &path, ContentHash::Kind kind, uint64_t &hash);
  // Writes `entries` (of this version) to `path`, flushed to disk; false
  // with errno set (a name with a line break cannot be listed).
  static bool write(const std::string &path, const std::vector<Entry> &entries);

private:
  bool parse(const std::string &text);
  bool parseLine(const std::string &line, int version, Entry &entry) const;

  std::vector<Entry> entries_;
  std::map<std::string, size_t> byName_;
};

} // namespace trexl

#endif /* not Manifest_INCLUDED */
