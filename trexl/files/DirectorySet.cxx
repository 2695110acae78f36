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
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace trexl {

const char DirectorySet::manifestName[] = ".trexl-manifest";

static const char manifestHeader[] = "trexl-manifest 1\n";

namespace {

mode_t newDirectoryMode()
{
  mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

bool sameEntry(const DirectorySet::Entry &entry, const struct stat &status)
{
  if (entry.isDir)
    return S_ISDIR(status.st_mode) && status.st_ino == entry.inode;
  return S_ISREG(status.st_mode) && status.st_ino == entry.inode
         && status.st_size == entry.size && status.st_mtim.tv_sec == entry.mtimeSec
         && status.st_mtim.tv_nsec == entry.mtimeNsec;
}

size_t depth(const std::string &name)
{
  return std::count(name.begin(), name.end(), '/');
}

} // namespace

bool DirectorySet::begin(const std::string &dir, bool &mayWriteManifest)
{
  mayWriteManifest = false;
  dir_ = fullPath(dir);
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
  mayWriteManifest = true;
  if (dirExisted_) {
    readPrevious();
    std::map<std::string, const Entry *> listed;
    for (const Entry &entry : previous_)
      listed[entry.name] = &entry;
    if (!matchesPrevious(dir_, "", listed))
      return false;
  }
  std::string base = baseName(dir_).substr(0, NAME_MAX - 16);
  sibling_ = parent_ + "/." + base + ".trexl-XXXXXX";
  if (!mkdtemp(&sibling_[0]))
    return false;
  chmod(sibling_.c_str(), mode_);
  manifestPath_ = sibling_ + "/" + manifestName;
  state_ = building;
  return true;
}

bool DirectorySet::readPrevious()
{
  std::string path = dir_ + "/" + manifestName;
  FILE *in = fopen(path.c_str(), "re");
  if (!in)
    return false;
  char line[PATH_MAX + 128];
  bool ok = fgets(line, sizeof(line), in) && strcmp(line, manifestHeader) == 0;
  while (ok && fgets(line, sizeof(line), in)) {
    size_t n = strlen(line);
    if (n == 0 || line[n - 1] != '\n') {
      ok = false;
      break;
    }
    line[n - 1] = '\0';
    Entry entry;
    unsigned long long inode = 0, size = 0;
    long long sec = 0;
    long nsec = 0;
    int used = 0;
    if (line[0] == 'f'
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
    previous_.push_back(entry);
  }
  fclose(in);
  if (!ok)
    previous_.clear();
  return ok;
}

// Whether every entry below `dir` (named `prefix` within the set) is one
// that `listed` holds, unchanged.
bool DirectorySet::matchesPrevious(const std::string &dir, const std::string &prefix,
                                   const std::map<std::string, const Entry *> &listed)
{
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
    auto found = listed.find(relative);
    if (lstat(path.c_str(), &status) != 0 || found == listed.end()
        || !sameEntry(*found->second, status)
        || (S_ISDIR(status.st_mode) && !matchesPrevious(path, relative + "/", listed))) {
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
  return sibling_ + fullPath(path).substr(dir_.size());
}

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
    if (name.find('\n') != std::string::npos)
      return false;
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
    char head[128];
    if (S_ISDIR(status.st_mode))
      snprintf(head, sizeof(head), "d %llu ", (unsigned long long)status.st_ino);
    else
      snprintf(head, sizeof(head), "f %llu %llu %lld %ld ", (unsigned long long)status.st_ino,
               (unsigned long long)status.st_size, (long long)status.st_mtim.tv_sec,
               (long)status.st_mtim.tv_nsec);
    text += head;
    text += name;
    text += '\n';
  }
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

bool DirectorySet::writeManifest(const std::vector<std::string> &files)
{
  return writeEntries(manifestPath_, sibling_, files);
}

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
  for (size_t i = made_.size(); i > 0; i--)
    if (!trexl::syncPath(made_[i - 1], O_DIRECTORY))
      return false;
  return trexl::syncPath(sibling_, O_DIRECTORY) && trexl::syncPath(parent_, O_DIRECTORY);
}

bool DirectorySet::exchange()
{
  unsigned flags = dirExisted_ ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, sibling_.c_str(), AT_FDCWD, dir_.c_str(), flags) != 0)
    return false;
  state_ = switched;
  trexl::syncPath(parent_, O_DIRECTORY);
  return true;
}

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
    if (lstat(path.c_str(), &status) == 0 && sameEntry(entry, status)) {
      step();
      unlink(path.c_str());
    }
  }
  std::sort(dirs.begin(), dirs.end(),
            [](const Entry *a, const Entry *b) { return depth(a->name) > depth(b->name); });
  for (const Entry *entry : dirs)
    rmdir((sibling_ + "/" + entry->name).c_str());
  unlink((sibling_ + "/" + manifestName).c_str());
  if (rmdir(sibling_.c_str()) == 0)
    return std::string();
  return sibling_;
}

void DirectorySet::discard() const
{
  if (state_ != building && state_ != movingOut)
    return;
  unlink(manifestPath_.c_str());
  for (size_t i = made_.size(); i > 0; i--)
    rmdir(made_[i - 1].c_str());
  rmdir(sibling_.c_str());
}

} // namespace trexl
