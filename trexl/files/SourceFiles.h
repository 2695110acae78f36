// The files a run reads: the document, its entities, the DTD and its
// modules, catalogs, the -s files. No output may be written over one of
// them, and the bound on entity expansion counts what they deliver.
//
// Owns one record per storage object, keyed by device and inode, however
// many names or paths lead to it: its name as first met and the bytes read
// from it. Filled by the storage managers of the entity manager and from
// the command line; asked by the output files and the commit. Touches no
// file but to learn its identity.
#ifndef SourceFiles_INCLUDED
#define SourceFiles_INCLUDED 1

#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace trexl {

class SourceFiles {
public:
  struct Source {
    std::string name;
    // The most read from it in one reading, and all that was read from it.
    unsigned long long distinct = 0;
    unsigned long long delivered = 0;
    // Read first after counting began (what the catalogs deliver is not
    // the document's).
    bool counted = false;
    bool read = false;
  };

  // Records the object `status` describes, met as `name`; returns its record.
  Source &add(const struct stat &status, const std::string &name);
  // Records the file at `path`, if there is one.
  void addPath(const std::string &path);
  // The name of the source that writing to `path` would overwrite, or null.
  const std::string *find(const std::string &path) const;

  // From now on, what sources read first deliver counts in the totals.
  void beginCounting() { counting_ = true; }
  bool counting() const { return counting_; }
  // Counts `n` bytes read from `source`, `offset` bytes into one reading.
  void noteRead(Source &source, unsigned long long offset, unsigned long long n);
  // What was read from storage, each object once, and what was read again.
  unsigned long long distinctBytes() const { return distinct_; }
  unsigned long long rereadBytes() const { return delivered_ - distinct_; }

private:
  std::map<std::pair<dev_t, ino_t>, Source> sources_;
  unsigned long long distinct_ = 0;
  unsigned long long delivered_ = 0;
  bool counting_ = false;
};

} // namespace trexl

#endif /* not SourceFiles_INCLUDED */
