/*
 * Keeps a list of the files being written and, at the end, moves them into place or deletes them.
 * openPendingFile adds an entry, and commitPendingFiles or removePendingFiles empties the list;
 * the signal handler may walk it at any other moment. setDocument has to come before
 * isDocumentFile is asked, which otherwise compares with standard output. Descriptors are not kept
 * here, so a caller must have written out its data before the commit, which reopens each file by
 * name.
 */
#include "PendingFiles.h"

#include "Paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trexl {

namespace {

// An empty temp marks a file already renamed, which cleanup must leave alone. The mode waits for
// the commit, because the temporary file is created for its owner alone.
struct Pending {
  std::string temp;
  std::string final;
  bool numbered;
  bool document;
  mode_t mode;
};

// Changed only with the cleanup signals blocked, so that a handler never
// sees it half-changed.
std::vector<Pending> pending;

const int cleanupSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

// The document: the -o file's real location, or standard output's file.
std::string documentPath;
bool documentIsStdout = true;

class SignalBlock {
public:
  SignalBlock()
  {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleanupSignals)
      sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  // Puts back the mask that was found rather than unblocking, so a signal the caller had blocked
  // stays blocked.
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, 0); }
private:
  sigset_t old_;
};

mode_t newFileMode()
{
  // The umask can only be read by setting it, hence the second call to restore it. A mask of 022
  // gives 0644.
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string realPath(const std::string &path)
{
  std::string full = fullPath(path);
  return full.empty() ? full : realLocation(full);
}

// A numbered name is never replaced: another run may have taken it.
int renameNoReplace(const char *from, const char *to)
{
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return 0;
  // Where the kernel or the file system lacks the flag, link gives the same guarantee: it fails
  // with EEXIST if the name is taken. Both names exist until the unlink.
  if (errno != ENOSYS && errno != EINVAL)
    return -1;
  if (link(from, to) != 0)
    return -1;
  return unlink(from);
}

bool commitOne(const Pending &file)
{
  int fd = open(file.temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  // The data must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file. errno is saved because close may change it.
  bool synced = fsync(fd) == 0;
  int err = errno;
  close(fd);
  if (!synced) {
    errno = err;
    return false;
  }
  if (chmod(file.temp.c_str(), file.mode) != 0)
    return false;
  if (file.numbered)
    return renameNoReplace(file.temp.c_str(), file.final.c_str()) == 0;
  return rename(file.temp.c_str(), file.final.c_str()) == 0;
}

// Safe in a signal handler: unlinks, and changes nothing.
void unlinkPendingFiles()
{
  for (size_t i = 0; i < pending.size(); i++)
    if (!pending[i].temp.empty())
      unlink(pending[i].temp.c_str());
}

void onSignal(int sig)
{
  unlinkPendingFiles();
  // The signal is blocked while its handler runs, so the raised one is delivered on return and
  // then meets the default action, which ends the process.
  signal(sig, SIG_DFL);
  raise(sig);
}

} // namespace

std::string claimName(const std::string &path)
{
  std::string dir = dirName(path);
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "/." + base + ".trexl-claim";
}

bool firstFreeName(std::string &path)
{
  const std::string base(path);
  struct stat status;
  // The name tested lags num by one: num 1 tests the base name, num 2 tests ".1", and num 100
  // tests ".99" before giving up.
  for (int num = 1;; num++) {
    if (lstat(path.c_str(), &status) != 0 && lstat(claimName(path).c_str(), &status) != 0)
      return true;
    if (num > 99)
      return false;
    path = base + "." + std::to_string(num);
  }
}

void setDocument(const std::string &path)
{
  documentIsStdout = path.empty();
  documentPath = documentIsStdout ? std::string() : realPath(path);
}

bool isDocumentFile(const std::string &path)
{
  struct stat file, document;
  if (documentIsStdout)
    return fstat(1, &document) == 0 && S_ISREG(document.st_mode)
           && stat(path.c_str(), &file) == 0 && sameFile(file, document);
  // Comparing locations also works while the document does not exist yet; the device and inode
  // comparison below catches a hard link under another name.
  if (!documentPath.empty() && realPath(path) == documentPath)
    return true;
  return stat(documentPath.c_str(), &document) == 0 && stat(path.c_str(), &file) == 0
         && sameFile(file, document);
}

int openPendingFile(const std::string &path, bool numbered, bool isDocument,
                    std::string &temp)
{
  // Read once, since reading it sets the umask of the whole process to 0 for a moment.
  static const mode_t created = newFileMode();
  Pending file;
  file.final = path;
  file.numbered = numbered;
  file.document = isDocument;
  file.mode = created;
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) {
    errno = numbered ? EEXIST : S_ISLNK(status.st_mode) ? ELOOP
            : S_ISDIR(status.st_mode) ? EISDIR : 0;
    if (errno != 0)
      return -1;
    // A device or a pipe (/dev/null, say) cannot be replaced: written as
    // it is.
    if (!S_ISREG(status.st_mode))
      return open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    file.mode = status.st_mode & 07777;
  }
  // Blocked from before the file is created until it is registered: a signal in between would
  // leave a temporary file that no cleanup knows of.
  SignalBlock block;
  int fd;
  if (numbered) {
    file.temp = claimName(path);
    fd = open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Taken between the look and the claim: by a run that has finished.
    if (fd >= 0 && lstat(path.c_str(), &status) == 0) {
      close(fd);
      unlink(file.temp.c_str());
      errno = EEXIST;
      return -1;
    }
  }
  else {
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    file.temp = dirName(path) + "/." + base + ".trexl-XXXXXX";
    fd = mkostemp(&file.temp[0], O_CLOEXEC);
  }
  if (fd >= 0) {
    temp = file.temp;
    pending.push_back(file);
  }
  return fd;
}

void abandonPendingFile(const std::string &temp)
{
  SignalBlock block;
  for (size_t i = 0; i < pending.size(); i++)
    if (pending[i].temp == temp) {
      unlink(temp.c_str());
      pending.erase(pending.begin() + i);
      return;
    }
}

bool commitPendingFiles(std::string &failed)
{
  SignalBlock block;
  bool ok = true;
  // The document last, so that it never names a file that is not there.
  for (int documents = 0; documents < 2 && ok; documents++)
    for (size_t i = 0; i < pending.size() && ok; i++) {
      Pending &file = pending[i];
      if (file.document != (documents == 1) || file.temp.empty())
        continue;
      if (!file.document && isDocumentFile(file.final)) {
        errno = EEXIST;
        ok = false;
      }
      else
        ok = commitOne(file);
      if (ok)
        file.temp.clear();
      else
        failed = file.final;
    }
  unlinkPendingFiles();
  pending.clear();
  return ok;
}

void removePendingFiles()
{
  SignalBlock block;
  unlinkPendingFiles();
  pending.clear();
}

void installSignalCleanup()
{
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : cleanupSignals)
    sigaddset(&action.sa_mask, sig);
  for (int sig : cleanupSignals) {
    struct sigaction old;
    // A signal ignored by whoever started us stays ignored.
    if (sigaction(sig, 0, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    sigaction(sig, &action, 0);
  }
}

} // namespace trexl
