/*
 * Replaces a whole output directory in one step. A new set is built in a temporary sibling
 * directory, which is then exchanged with the real one by a single rename; the old set, now under
 * the sibling's name, is removed entry by entry. A manifest in the directory lists what a run
 * wrote, and an existing directory is replaced only if everything in it matches that list. begin
 * must succeed before anything is built, and the manifest has to be written and the directories
 * synced before exchange, after which sibling_ names the old set.
 */
#include "files/DirectorySet.h"

#include "core/Fnv.h"
#include "files/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace trexl {

const char DirectorySet::manifestName[] = ".trexl-manifest";

// Version 2 gives each file a hash of its content; version 1 had none.
static const char manifestHeader[] = "trexl-manifest 2\n";
// Still accepted when read, so that a directory with such a manifest can be replaced; its files
// are then compared without their content.
static const char manifestHeaderWithoutHashes[] = "trexl-manifest 1\n";

namespace {

// umask gives the current mask only by setting another, so it is set to 0 and put back at once. A
// mask of 022 gives mode 0755.
mode_t newDirectoryMode()
{
  mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

// 64-bit FNV-1a of the file's content; false when it cannot be read.
bool contentHash(const std::string &path, unsigned long long &hash)
{
  // With O_NOFOLLOW a symbolic link fails to open, so what it points to is never hashed in its
  // place.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return false;
  Fnv1a fnv;
  bool read = readChunks(fd, [&](const char *p, size_t n) {
    fnv.addBytes(p, n);
    return true;
  });
  close(fd);
  hash = fnv.value();
  return read;
}

// Whether the file at `path`, described by `status`, is as the entry says
// it was written: its size, modification time and content (where the
// entry has a hash), and with `sameInode` its inode too.
bool unchanged(const DirectorySet::Entry &entry, const std::string &path,
               const struct stat &status, bool sameInode)
{
  if (sameInode && status.st_ino != entry.inode)
    return false;
  // For a directory only its type, and its inode where asked for, is compared; what it holds is
  // compared entry by entry elsewhere.
  if (entry.isDir)
    return S_ISDIR(status.st_mode);
  unsigned long long hash;
  // The content is read last, and only when size and time already agree, which spares hashing
  // files that plainly differ.
  return S_ISREG(status.st_mode) && status.st_size == entry.size
         && status.st_mtim.tv_sec == entry.mtimeSec && status.st_mtim.tv_nsec == entry.mtimeNsec
         && (!entry.hashed || (contentHash(path, hash) && hash == entry.hash));
}

// A name a manifest may list: relative, each component a plain name.
bool plainName(const std::string &name)
{
  if (name.empty() || name[0] == '/')
    return false;
  // The test is <= so that a trailing slash is caught: for "a/" the second round starts at 2, the
  // size, and finds an empty component.
  for (size_t start = 0; start <= name.size();) {
    size_t slash = std::min(name.find('/', start), name.size());
    std::string component = name.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..")
      return false;
    start = slash + 1;
  }
  return true;
}

// Whether every directory on the way from `root` to `name` is a real
// directory (no link is followed there).
bool directoriesOnTheWay(const std::string &root, const std::string &name)
{
  // For "a/b/c" this checks "a" and "a/b"; the last component is left to the caller.
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    struct stat status;
    if (lstat((root + "/" + name.substr(0, slash)).c_str(), &status) != 0
        || !S_ISDIR(status.st_mode))
      return false;
  }
  return true;
}

size_t depth(const std::string &name)
{
  return std::count(name.begin(), name.end(), '/');
}

} // namespace

// Returns true only when the sibling directory stands ready to be filled. On false,
// mayWriteManifest tells whether the directory was at least an acceptable one: it is still false
// when the path itself was refused, and true when only the content or the making of the sibling
// stood in the way.
bool DirectorySet::begin(const std::string &dir, bool &mayWriteManifest)
{
  mayWriteManifest = false;
  dir_ = fullPath(dir);
  if (dir_.empty() || dir_ == "/")
    return false;
  // The sibling is made in the same parent, so that the later rename stays within one file system.
  parent_ = dirName(dir_);
  struct stat status, parentStatus;
  if (stat(parent_.c_str(), &parentStatus) != 0 || !S_ISDIR(parentStatus.st_mode))
    return false;
  if (lstat(dir_.c_str(), &status) == 0) {
    // A link would be replaced by a directory, a mount point cannot move.
    if (!S_ISDIR(status.st_mode) || status.st_dev != parentStatus.st_dev
        || status.st_ino == parentStatus.st_ino)
      return false;
    dirExisted_ = true;
    mode_ = status.st_mode & 07777;
  }
  else if (errno == ENOENT)
    mode_ = newDirectoryMode();
  else
    return false;
  // Whoever stands in it would find themselves in the old set.
  std::string here = realLocation(fullPath("."));
  if (here.empty() || pathWithin(here, realLocation(dir_)))
    return false;
  mayWriteManifest = true;
  if (dirExisted_) {
    // The result needs no check: a manifest that is absent or bad leaves listed_ empty, and then
    // only a directory with nothing in it but perhaps the manifest can match.
    readPrevious();
    if (!matchesPrevious(dir_, ""))
      return false;
  }
  // Keeps the sibling's name within NAME_MAX: with 255, the base is cut to 239 bytes, and the
  // leading dot and the 13 of ".trexl-XXXXXX" make 253.
  std::string base = baseName(dir_).substr(0, NAME_MAX - 16);
  sibling_ = parent_ + "/." + base + ".trexl-XXXXXX";
  if (!mkdtemp(&sibling_[0]))
    return false;
  // mkdtemp creates the directory with mode 0700, so it is given the mode of the directory it will
  // replace, or that of a new one.
  chmod(sibling_.c_str(), mode_);
  manifestPath_ = sibling_ + "/" + manifestName;
  state_ = building;
  return true;
}

// All or nothing: one bad line drops every entry, so no part of a damaged manifest is ever used.
// Fills previous_ in file order and listed_ as an index into it by name.
bool DirectorySet::readPrevious()
{
  std::string path = dir_ + "/" + manifestName;
  FILE *in = fopen(path.c_str(), "re");
  if (!in)
    return false;
  char line[PATH_MAX + 128];
  bool ok = fgets(line, sizeof(line), in)
            && (strcmp(line, manifestHeader) == 0
                || strcmp(line, manifestHeaderWithoutHashes) == 0);
  bool hashes = ok && strcmp(line, manifestHeader) == 0;
  while (ok && fgets(line, sizeof(line), in)) {
    size_t n = strlen(line);
    // A last line without its newline was cut short, or the line was longer than the buffer;
    // either way its name may be incomplete.
    if (n == 0 || line[n - 1] != '\n') {
      ok = false;
      break;
    }
    line[n - 1] = '\0';
    Entry entry;
    unsigned long long inode = 0, size = 0, hash = 0;
    long long sec = 0;
    long nsec = 0;
    // The %n at the end of each format stores where the name starts. It does not count in sscanf's
    // result, hence 5 for five numbers, and it stays 0 if the scan stops earlier.
    int used = 0;
    if (line[0] == 'f' && hashes
        && sscanf(line, "f %llu %llu %lld %ld %llx %n", &inode, &size, &sec, &nsec, &hash,
                  &used) >= 5)
      entry.isDir = false;
    else if (line[0] == 'f' && !hashes
             && sscanf(line, "f %llu %llu %lld %ld %n", &inode, &size, &sec, &nsec, &used) >= 4)
      entry.isDir = false;
    else if (line[0] == 'd' && sscanf(line, "d %llu %n", &inode, &used) >= 1)
      entry.isDir = true;
    else
      used = 0;
    if (used == 0 || !line[used]) {
      ok = false;
      break;
    }
    entry.name = line + used;
    entry.inode = ino_t(inode);
    entry.size = off_t(size);
    entry.mtimeSec = sec;
    entry.mtimeNsec = nsec;
    entry.hashed = hashes && !entry.isDir;
    entry.hash = hash;
    // A name that is not plainly below the directory: the manifest is no
    // list of what a run wrote there, and nothing it names is touched.
    if (!plainName(entry.name)) {
      untrusted_ = true;
      ok = false;
      break;
    }
    previous_.push_back(entry);
  }
  fclose(in);
  if (!ok)
    previous_.clear();
  // The index points into previous_, so it is built only once that vector has stopped growing;
  // adding entries later would leave the pointers dangling.
  for (const Entry &entry : previous_)
    listed_[entry.name] = &entry;
  return ok;
}

// Whether every entry below `dir` (named `prefix` within the set) is one
// that `listed` holds, unchanged.
bool DirectorySet::matchesPrevious(const std::string &dir, const std::string &prefix)
{
  // Walks what is on disk, not the list: an extra or altered entry fails the match, while a listed
  // file that has since been deleted does not. Links and other special files fail too, because
  // unchanged accepts only directories and regular files.
  DIR *stream = opendir(dir.c_str());
  if (!stream)
    return false;
  bool ok = true;
  while (struct dirent *item = readdir(stream)) {
    std::string name(item->d_name);
    if (name == "." || name == ".." || (prefix.empty() && name == manifestName))
      continue;
    std::string path = dir + "/" + name, relative = prefix + name;
    struct stat status;
    auto found = listed_.find(relative);
    if (lstat(path.c_str(), &status) != 0 || found == listed_.end()
        || !unchanged(*found->second, path, status, true)
        || (S_ISDIR(status.st_mode) && !matchesPrevious(path, relative + "/"))) {
      ok = false;
      break;
    }
  }
  closedir(stream);
  return ok;
}

bool DirectorySet::contains(const std::string &path) const
{
  std::string full = fullPath(path);
  return !full.empty() && full != dir_ && pathWithin(full, dir_);
}

// True only for a listed file that is still there and differs. One that is unlisted, missing or
// reached through a link gives false. The inode is not compared, so a copy with the same size,
// time and content counts as unchanged.
bool DirectorySet::changedSince(const std::string &path) const
{
  std::string full = fullPath(path);
  if (full.empty() || full == dir_ || !pathWithin(full, dir_))
    return false;
  auto found = listed_.find(full.substr(dir_.size() + 1));
  struct stat status;
  if (found == listed_.end() || !directoriesOnTheWay(dir_, found->first)
      || lstat(full.c_str(), &status) != 0)
    return false;
  return !unchanged(*found->second, full, status, false);
}

// The path must lie within dir_: with dir_ "/w/out", "/w/out/a/b.xml" becomes sibling_ followed by
// "/a/b.xml".
std::string DirectorySet::inSibling(const std::string &path) const
{
  return sibling_ + fullPath(path).substr(dir_.size());
}

// Makes every level of `path`, the last included, so it takes a directory and not a file in it.
// For "a/b" it makes "a", then "a/b".
bool DirectorySet::makeDirectories(const std::string &path)
{
  std::string target = inSibling(path);
  for (size_t slash = sibling_.size() + 1; slash != std::string::npos;) {
    slash = target.find('/', slash + 1);
    std::string level = target.substr(0, slash);
    struct stat status;
    if (lstat(level.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
      }
      continue;
    }
    if (mkdir(level.c_str(), 0777) != 0)
      return false;
    // Parents come before their children here; syncDirectories and discard go through the list
    // backwards and depend on that.
    made_.push_back(level);
  }
  return true;
}

bool DirectorySet::writeEntries(const std::string &path, const std::string &root,
                                const std::vector<std::string> &files) const
{
  std::vector<std::string> names;
  for (const std::string &file : files) {
    std::string name = fullPath(file).substr(dir_.size() + 1);
    // The manifest holds one entry to a line, so a name with a newline could not be read back.
    if (name.find('\n') != std::string::npos)
      return false;
    // Lists the directories on the way as well: "a/b/c.xml" gives "a", "a/b" and the file itself.
    // Files in one directory repeat these, hence the sort and unique below.
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1))
      names.push_back(name.substr(0, slash));
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    return false;
  std::string text(manifestHeader);
  for (const std::string &name : names) {
    struct stat status;
    if (lstat((root + "/" + name).c_str(), &status) != 0)
      continue;
    // The longest head is 103 characters: "f ", four numbers of up to 20 with a space after each,
    // and 16 hash digits with theirs.
    char head[160];
    unsigned long long hash = 0;
    if (S_ISDIR(status.st_mode))
      snprintf(head, sizeof(head), "d %llu ", (unsigned long long)status.st_ino);
    else if (contentHash(root + "/" + name, hash))
      snprintf(head, sizeof(head), "f %llu %llu %lld %ld %016llx ",
               (unsigned long long)status.st_ino, (unsigned long long)status.st_size,
               (long long)status.st_mtim.tv_sec, (long)status.st_mtim.tv_nsec, hash);
    else
      continue;
    text += head;
    text += name;
    text += '\n';
  }
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  // close may change errno, so the value from write or fsync is kept for the caller.
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

// Call this once the files are complete, since it records their size, time and hash as they are
// now. The inodes recorded in the sibling still hold after exchange, because a rename does not
// change them.
bool DirectorySet::writeManifest(const std::vector<std::string> &files)
{
  return writeEntries(manifestPath_, sibling_, files);
}

// Lists files that were written straight into `dir`, without a sibling. The list goes to a
// temporary name and is renamed over the manifest, so a reader sees the old one or the new one
// whole.
bool DirectorySet::writeManifestFor(const std::string &dir,
                                    const std::vector<std::string> &files)
{
  DirectorySet set;
  set.dir_ = fullPath(dir);
  std::string temp = set.dir_ + "/" + manifestName + ".trexl-new";
  if (!set.writeEntries(temp, set.dir_, files)) {
    unlink(temp.c_str());
    return false;
  }
  return rename(temp.c_str(), (set.dir_ + "/" + manifestName).c_str()) == 0;
}

bool DirectorySet::syncDirectories()
{
  // Goes from the deepest directories up to the sibling and then the parent, whose entry for the
  // sibling must also be on disk before the switch.
  for (size_t i = made_.size(); i > 0; i--)
    if (!trexl::syncPath(made_[i - 1], O_DIRECTORY))
      return false;
  return trexl::syncPath(sibling_, O_DIRECTORY) && trexl::syncPath(parent_, O_DIRECTORY);
}

bool DirectorySet::exchange()
{
  // With RENAME_EXCHANGE the two directories trade names atomically, so dir_ names a whole set at
  // every moment. With RENAME_NOREPLACE the call fails if something has appeared at dir_ since
  // begin.
  unsigned flags = dirExisted_ ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, sibling_.c_str(), AT_FDCWD, dir_.c_str(), flags) != 0)
    return false;
  state_ = switched;
  // The switch has already happened, so a failure to sync does not turn the result into false.
  trexl::syncPath(parent_, O_DIRECTORY);
  return true;
}

// Call only after exchange, when sibling_ holds the previous set. Returns an empty string when
// nothing of it is left, otherwise the path where the rest remains. `step` runs before each file
// is unlinked.
std::string DirectorySet::removePrevious(const std::function<void()> &step)
{
  if (!dirExisted_)
    return std::string();
  std::vector<const Entry *> dirs;
  for (const Entry &entry : previous_) {
    if (entry.isDir) {
      dirs.push_back(&entry);
      continue;
    }
    std::string path = sibling_ + "/" + entry.name;
    struct stat status;
    // Compared once more, as a file may have changed since begin; one that no longer matches its
    // entry is kept.
    if (directoriesOnTheWay(sibling_, entry.name) && lstat(path.c_str(), &status) == 0
        && unchanged(entry, path, status, true)) {
      step();
      unlink(path.c_str());
    }
  }
  // Deeper directories go first, because rmdir removes only empty ones; a directory that still
  // holds a kept file stays.
  std::sort(dirs.begin(), dirs.end(),
            [](const Entry *a, const Entry *b) { return depth(a->name) > depth(b->name); });
  for (const Entry *entry : dirs)
    if (directoriesOnTheWay(sibling_, entry->name))
      rmdir((sibling_ + "/" + entry->name).c_str());
  unlink((sibling_ + "/" + manifestName).c_str());
  if (rmdir(sibling_.c_str()) == 0)
    return std::string();
  return sibling_;
}

void DirectorySet::discard() const
{
  // After the switch these paths would lead into the previous set, so nothing is done in that
  // state.
  if (state_ != building && state_ != movingOut)
    return;
  unlink(manifestPath_.c_str());
  // rmdir leaves a directory that still has files in it, so the files written into the sibling
  // have to be removed before this for it to disappear.
  for (size_t i = made_.size(); i > 0; i--)
    rmdir(made_[i - 1].c_str());
  rmdir(sibling_.c_str());
}

} // namespace trexl
