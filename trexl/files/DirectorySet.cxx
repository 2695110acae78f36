/*
 * Builds a new output set in a hidden sibling directory, then swaps it with the real directory in
 * one rename. begin() decides whether that is possible and makes the sibling. makeDirectories()
 * and inSibling() lay out the tree there, and the commit runs writeManifest(), syncDirectories(),
 * exchange() and removePrevious() in that order. After a swap the sibling's path names the old
 * set, so the state moves on and discard() leaves it alone. The previous manifest is held by
 * pointer and must outlive these calls.
 */
#include "files/DirectorySet.h"

#include "files/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trexl {

namespace {

mode_t newDirectoryMode()
{
  // The mask can be read only by setting it, so the second call puts it back. A mask of 022 gives
  // 0755.
  mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

// Whether every directory on the way from `root` to `name` is a real
// directory (no link is followed there).
bool directoriesOnTheWay(const std::string &root, const std::string &name)
{
  // Checks the parents but not the last name: for "a/b/c.xml" it looks at "a" and "a/b".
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

bool DirectorySet::begin(const std::string &dir, const Manifest &previous)
{
  dir_ = dir;
  previous_ = &previous;
  if (dir_.empty() || dir_ == "/")
    return false;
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
  if (dirExisted_ && !matchesPrevious(dir_, ""))
    return false;
  // The dot and the suffix add 14 characters, so a base cut to NAME_MAX - 16 still fits in one
  // file name.
  std::string base = baseName(dir_).substr(0, NAME_MAX - 16);
  sibling_ = parent_ + "/." + base + ".trexl-XXXXXX";
  if (!mkdtemp(&sibling_[0]))
    return false;
  // mkdtemp() makes the directory with mode 0700; after the exchange it stands as the output
  // directory, so it takes that one's mode.
  chmod(sibling_.c_str(), mode_);
  manifestPath_ = sibling_ + "/" + Manifest::fileName;
  state_ = building;
  return true;
}

// Whether every entry below `dir` (named `prefix` within the set) is one
// the previous manifest lists: unchanged, or an output edited since.
bool DirectorySet::matchesPrevious(const std::string &dir, const std::string &prefix)
{
  DIR *stream = opendir(dir.c_str());
  if (!stream)
    return false;
  bool ok = true;
  while (struct dirent *item = readdir(stream)) {
    std::string name(item->d_name);
    if (name == "." || name == ".." || (prefix.empty() && name == Manifest::fileName))
      continue;
    std::string path = dir + "/" + name, relative = prefix + name;
    struct stat status;
    // The order of the tests matters: `entry` is checked for null before its role is read. An
    // output skips the comparison of its content, so an edited one still passes.
    const Manifest::Entry *entry = previous_->find(relative);
    if (lstat(path.c_str(), &status) != 0 || !entry
        || (entry->role == Manifest::directory) != S_ISDIR(status.st_mode)
        || (entry->role != Manifest::output && !Manifest::matches(*entry, path, status, true))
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

std::string DirectorySet::inSibling(const std::string &path) const
{
  // Needs a path that contains() accepts. With dir_ "/out", "/out/a/b" leaves "/a/b" to append to
  // the sibling.
  return sibling_ + fullPath(path).substr(dir_.size());
}

bool DirectorySet::makeDirectories(const std::string &path)
{
  std::string target = inSibling(path);
  // The last round finds no slash and takes the whole target, so `path` itself becomes a directory
  // too.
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
    // Directories that already stood are not recorded, so each is listed once, after its parent.
    made_.push_back(level);
  }
  return true;
}

bool DirectorySet::writeManifest(const std::vector<Manifest::Entry> &entries)
{
  return Manifest::write(manifestPath_, entries);
}

bool DirectorySet::syncDirectories()
{
  // Innermost first, then the sibling and its parent, so that the new tree is on disk before
  // exchange() makes it visible.
  for (size_t i = made_.size(); i > 0; i--)
    if (!syncPath(made_[i - 1], O_DIRECTORY))
      return false;
  return syncPath(sibling_, O_DIRECTORY) && syncPath(parent_, O_DIRECTORY);
}

bool DirectorySet::exchange()
{
  // An exchange needs both names to exist. Without an old directory, the rename fails if something
  // has appeared at the name since begin().
  unsigned flags = dirExisted_ ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, sibling_.c_str(), AT_FDCWD, dir_.c_str(), flags) != 0)
    return false;
  state_ = switched;
  // The result is ignored because the switch has already happened and can no longer be reported as
  // failed.
  syncPath(parent_, O_DIRECTORY);
  return true;
}

std::string DirectorySet::removePrevious(const std::set<std::string> &accounted,
                                         const std::function<void()> &step)
{
  if (!dirExisted_)
    return std::string();
  std::vector<const Manifest::Entry *> dirs;
  for (const Manifest::Entry &entry : previous_->entries()) {
    if (entry.role == Manifest::directory) {
      // Directories wait until the files are gone, since rmdir() takes only empty ones.
      dirs.push_back(&entry);
      continue;
    }
    std::string path = sibling_ + "/" + entry.name;
    struct stat status;
    // A link on the way could lead the unlink out of the sibling, so such an entry stays.
    if (directoriesOnTheWay(sibling_, entry.name) && lstat(path.c_str(), &status) == 0
        && (accounted.count(entry.name) || Manifest::matches(entry, path, status, true))) {
      step();
      unlink(path.c_str());
    }
  }
  // Deepest first: "a/b" goes before "a".
  std::sort(dirs.begin(), dirs.end(), [](const Manifest::Entry *a, const Manifest::Entry *b) {
    return depth(a->name) > depth(b->name);
  });
  for (const Manifest::Entry *entry : dirs)
    if (directoriesOnTheWay(sibling_, entry->name))
      rmdir((sibling_ + "/" + entry->name).c_str());
  unlink((sibling_ + "/" + Manifest::fileName).c_str());
  // Fails while anything is left inside, so files that were not deleted above survive and their
  // place is returned.
  if (rmdir(sibling_.c_str()) == 0)
    return std::string();
  return sibling_;
}

void DirectorySet::discard() const
{
  if (state_ != building && state_ != movingOut)
    return;
  unlink(manifestPath_.c_str());
  // Backwards through made_, so children go before their parents.
  for (size_t i = made_.size(); i > 0; i--)
    rmdir(made_[i - 1].c_str());
  rmdir(sibling_.c_str());
}

} // namespace trexl
