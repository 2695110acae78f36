/*
 * Reads, checks and writes the list of what a run left in an output directory, and compares its
 * entries with what stands there now. read loads the whole text and parse hands it line by line to
 * parseLine; one bad line drops the list, so find and entries offer either all of it or nothing.
 * entries_ keeps the order of the lines and byName_ maps each name to its index there, so both
 * must be filled and cleared together. describe makes the entries that write lists and that
 * matches tests in a later run.
 */
#include "files/Manifest.h"

#include "files/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trexl {

const char Manifest::fileName[] = ".trexl-manifest";
const char Manifest::folder[] = ".trexl";

namespace {

const char header1[] = "trexl-manifest 1";
const char header2[] = "trexl-manifest 2";
const char header3[] = "trexl-manifest 3";

// A name a manifest may list: relative, each component a plain name.
bool plainName(const std::string &name)
{
  if (name.empty() || name[0] == '/')
    return false;
  // The `<=` gives a trailing slash one more round: "a/" yields "a" and then, with start at 2, an
  // empty component, which is refused like the one in "a//b".
  for (size_t start = 0; start <= name.size();) {
    size_t slash = std::min(name.find('/', start), name.size());
    std::string component = name.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..")
      return false;
    start = slash + 1;
  }
  return true;
}

// Directories are left out because their lines hold only an inode and have a format of their own.
bool isFileRole(char c)
{
  return c == Manifest::output || c == Manifest::base || c == Manifest::copy
         || c == Manifest::conflict;
}

} // namespace

Manifest::Status Manifest::read(const std::string &dir)
{
  entries_.clear();
  byName_.clear();
  std::string text;
  int error = readFile(dir + "/" + fileName, maxBytes, text);
  if (error == ENOENT || error == ENOTDIR)
    return absent;
  if (error == EINVAL)
    return refused;
  if (error == EFBIG)
    return tooLarge;
  // parse appends as it goes, so a bad third entry would leave two behind without the clearing.
  if (error != 0 || !parse(text)) {
    entries_.clear();
    byName_.clear();
    return untrusted;
  }
  return trusted;
}

bool Manifest::parse(const std::string &text)
{
  size_t end = text.find('\n');
  // The line break at the very end lets each later find succeed, and its absence shows a list cut
  // short. A header alone is valid and lists nothing.
  if (end == std::string::npos || text.back() != '\n')
    return false;
  std::string head = text.substr(0, end);
  int version = head == header3 ? 3 : head == header2 ? 2 : head == header1 ? 1 : 0;
  if (version == 0)
    return false;
  for (size_t start = end + 1; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    Entry entry;
    if (!parseLine(text.substr(start, end - start), version, entry))
      return false;
    // The index is taken before the push, when the size is still the position the entry will get.
    byName_[entry.name] = entries_.size();
    entries_.push_back(entry);
  }
  return true;
}

bool Manifest::parseLine(const std::string &line, int version, Entry &entry) const
{
  unsigned long long inode = 0, size = 0, hash = 0;
  long long sec = 0;
  long nsec = 0;
  // sscanf does not count %n in its result, so `used` stays 0 unless the scan got that far. Then
  // it is the offset of the name: 5 for "d 12 sub".
  int used = 0;
  char role = line.empty() ? 0 : line[0];
  char baseField[20] = "";
  if (role == directory && sscanf(line.c_str(), "d %llu %n", &inode, &used) >= 1)
    ;
  else if (version == 1 && role == output
           && sscanf(line.c_str(), "f %llu %llu %lld %ld %n", &inode, &size, &sec, &nsec, &used)
                >= 4)
    ;
  else if (version == 2 && role == output
           && sscanf(line.c_str(), "f %llu %llu %lld %ld %llx %n", &inode, &size, &sec, &nsec,
                     &hash, &used) >= 5)
    entry.hashed = true;
  else if (version == 3 && role == output
           && sscanf(line.c_str(), "f %llu %llu %lld %ld %llx %19s %n", &inode, &size, &sec,
                     &nsec, &hash, baseField, &used) >= 6)
    entry.hashed = true;
  else if (version == 3 && isFileRole(role) && role != output
           && sscanf(line.c_str() + 1, " %llu %llu %lld %ld %llx %n", &inode, &size, &sec, &nsec,
                     &hash, &used) >= 5) {
    entry.hashed = true;
    // This scan began after the role letter, so its offset is one short.
    used++;
  }
  else
    return false;
  // Either the scan stopped before the name, or no name follows the fields.
  if (used == 0 || size_t(used) >= line.size())
    return false;
  // Only an output of version 3 fills this field; "-" there means that it has no base.
  if (baseField[0] && strcmp(baseField, "-") != 0) {
    char *rest;
    entry.baseHash = strtoull(baseField, &rest, 16);
    if (*rest)
      return false;
    entry.hasBase = true;
  }
  entry.role = Role(role);
  entry.name = line.substr(used);
  entry.inode = ino_t(inode);
  entry.size = off_t(size);
  entry.mtimeSec = sec;
  entry.mtimeNsec = nsec;
  entry.hash = hash;
  // A version 1 entry gets fnv1a too, but its `hashed` stays false, so matches does not look at
  // the hash.
  entry.hashKind = version == 3 ? ContentHash::xxh3 : ContentHash::fnv1a;
  // A name that is not plainly below the directory: the manifest is no
  // list of what a run wrote there, and nothing it names is touched.
  return plainName(entry.name) && byName_.find(entry.name) == byName_.end();
}

const Manifest::Entry *Manifest::find(const std::string &name) const
{
  auto found = byName_.find(name);
  return found == byName_.end() ? 0 : &entries_[found->second];
}

bool Manifest::hashFile(const std::string &path, ContentHash::Kind kind, uint64_t &hash)
{
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return false;
  struct stat status;
  ContentHash content(kind);
  // The type is checked on the open descriptor, so the file tested is the file read.
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
            && readChunks(fd, [&](const char *p, size_t n) {
                 content.add(p, n);
                 return true;
               });
  close(fd);
  hash = content.value();
  return ok;
}

bool Manifest::matches(const Entry &entry, const std::string &path, const struct stat &status,
                       bool sameInode)
{
  if (sameInode && status.st_ino != entry.inode)
    return false;
  if (entry.role == directory)
    return S_ISDIR(status.st_mode);
  uint64_t hash;
  // The order matters for cost: the content is read only once size and time agree. An entry
  // without a hash passes on those alone.
  return S_ISREG(status.st_mode) && status.st_size == entry.size
         && status.st_mtim.tv_sec == entry.mtimeSec && status.st_mtim.tv_nsec == entry.mtimeNsec
         && (!entry.hashed
             || (hashFile(path, entry.hashKind, hash) && hash == entry.hash));
}

// Leaves hasBase and baseHash as they were: OutputDirectory::carriedEntry relies on keeping the
// previous ones, and OutputDirectory::entries sets them afterwards.
bool Manifest::describe(const std::string &path, const std::string &name, Role role,
                        Entry &entry, const uint64_t *hash)
{
  struct stat status;
  if (lstat(path.c_str(), &status) != 0)
    return false;
  entry.role = S_ISDIR(status.st_mode) ? directory : role;
  entry.name = name;
  entry.inode = status.st_ino;
  entry.size = status.st_size;
  entry.mtimeSec = status.st_mtim.tv_sec;
  entry.mtimeNsec = status.st_mtim.tv_nsec;
  entry.hashKind = ContentHash::xxh3;
  entry.hashed = entry.role != directory;
  if (entry.hashed && hash) {
    entry.hash = *hash;
    return true;
  }
  return !entry.hashed || hashFile(path, ContentHash::xxh3, entry.hash);
}

bool Manifest::write(const std::string &path, const std::vector<Entry> &entries)
{
  std::string text(header3);
  text += '\n';
  for (const Entry &entry : entries) {
    // Checked before the file is opened, since such a name would be read back as two lines.
    if (entry.name.find('\n') != std::string::npos) {
      errno = EINVAL;
      return false;
    }
    char head[200];
    if (entry.role == directory)
      snprintf(head, sizeof(head), "d %llu ", (unsigned long long)entry.inode);
    else {
      int n = snprintf(head, sizeof(head), "%c %llu %llu %lld %ld %016llx ", char(entry.role),
                       (unsigned long long)entry.inode, (unsigned long long)entry.size,
                       (long long)entry.mtimeSec, (long)entry.mtimeNsec,
                       (unsigned long long)entry.hash);
      // The reader expects a base field in each output line of version 3, so "-" must hold its
      // place.
      if (entry.role == output && entry.hasBase)
        snprintf(head + n, sizeof(head) - n, "%016llx ", (unsigned long long)entry.baseHash);
      else if (entry.role == output)
        snprintf(head + n, sizeof(head) - n, "- ");
    }
    text += head;
    text += entry.name;
    text += '\n';
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  // Flushed before OutputDirectory::finishInPlace renames the file over the old manifest, so that
  // the rename puts complete content in place.
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  // close may change errno, which the caller is to find as the failure left it.
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

} // namespace trexl
