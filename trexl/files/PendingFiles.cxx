#include "files/PendingFiles.h"

#include "files/DirectorySet.h"
#include "files/Paths.h"
#include "files/SourceFiles.h"

#include <cerrno>
#include <climits>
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

struct Pending {
  std::string temp;
  std::string final;
  bool numbered;
  bool document;
  bool inSet;
  mode_t mode;
};

// Changed only with the cleanup signals blocked, so that a handler never
// sees them half-changed.
std::vector<Pending> pending;
std::vector<std::string> madeDirectories;
DirectorySet outputSet;
bool manifestForNextRun = false;

const int cleanupSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ };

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
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, 0); }
private:
  sigset_t old_;
};

mode_t newFileMode()
{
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

std::string baseName(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a temporary name adds to the final one: "." before, ".trexl-XXXXXX" after.
const size_t tempExtra = 14;

std::string tempName(const std::string &path)
{
  return dirName(path) + "/." + baseName(path).substr(0, NAME_MAX - tempExtra)
         + ".trexl-XXXXXX";
}

// For the tests of an interrupted commit: the environment can name a step
// of the commit at which the process is killed.
void commitStep()
{
  static long stopAt = -1;
  static long steps = 0;
  if (steps == 0) {
    const char *stop = getenv("TREXL_TEST_KILL_AT_COMMIT_STEP");
    stopAt = stop ? atol(stop) : 0;
  }
  if (++steps == stopAt)
    raise(SIGKILL);
}

// A numbered name is never replaced: another run may have taken it.
int renameNoReplace(const char *from, const char *to)
{
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != ENOSYS && errno != EINVAL)
    return -1;
  if (link(from, to) != 0)
    return -1;
  return unlink(from);
}

bool syncFile(const Pending &file)
{
  return trexl::syncPath(file.temp) && chmod(file.temp.c_str(), file.mode) == 0;
}

bool renameFile(const Pending &file, const std::string &from)
{
  if (file.numbered)
    return renameNoReplace(from.c_str(), file.final.c_str()) == 0;
  return rename(from.c_str(), file.final.c_str()) == 0;
}

// Safe in a signal handler: unlinks and removes directories, changes nothing.
void removeTemporaries()
{
  for (size_t i = 0; i < pending.size(); i++)
    if (!pending[i].temp.empty())
      unlink(pending[i].temp.c_str());
  outputSet.discard();
}

void removeMadeDirectories()
{
  for (size_t i = madeDirectories.size(); i > 0; i--)
    rmdir(madeDirectories[i - 1].c_str());
}

void onSignal(int sig)
{
  removeTemporaries();
  removeMadeDirectories();
  signal(sig, SIG_DFL);
  raise(sig);
}

bool fail(CommitFailure &failure, const Pending &file, CommitFailure::Kind kind, int error)
{
  failure.kind = kind;
  failure.file = file.final;
  failure.error = error;
  return false;
}

// What must hold for every rename, checked before the first.
bool checkPreconditions(const SourceFiles &sources, CommitFailure &failure)
{
  for (const Pending &file : pending) {
    if (const std::string *source = sources.find(file.final)) {
      failure.source = *source;
      return fail(failure, file, CommitFailure::overwritesSource, EEXIST);
    }
    if (!file.document && isDocumentFile(file.final))
      return fail(failure, file, CommitFailure::overwritesDocument, EEXIST);
    struct stat status;
    if (lstat(file.temp.c_str(), &status) != 0)
      return fail(failure, file, CommitFailure::systemError, errno);
    if (file.inSet)
      continue;
    if (lstat(file.final.c_str(), &status) == 0) {
      int error = file.numbered ? EEXIST : S_ISDIR(status.st_mode) ? EISDIR
                  : S_ISLNK(status.st_mode) ? ELOOP : 0;
      if (error)
        return fail(failure, file, CommitFailure::systemError, error);
    }
    else if (lstat(dirName(file.final).c_str(), &status) != 0)
      return fail(failure, file, CommitFailure::systemError, errno);
    else if (!S_ISDIR(status.st_mode))
      return fail(failure, file, CommitFailure::systemError, ENOTDIR);
  }
  return true;
}

bool syncAll(CommitFailure &failure)
{
  for (const Pending &file : pending) {
    commitStep();
    if (!syncFile(file))
      return fail(failure, file, CommitFailure::systemError, errno);
  }
  return true;
}

// Renames the files that `inSet` selects into place, the document last.
bool renameAll(bool inSet, CommitFailure &failure)
{
  for (int documents = 0; documents < 2; documents++)
    for (Pending &file : pending) {
      if (file.document != (documents == 1) || file.inSet != inSet || file.temp.empty())
        continue;
      commitStep();
      if (inSet) {
        std::vector<std::string> failed;
        makeOutputDirectories(dirName(file.final), failed);
      }
      if (!renameFile(file, file.temp))
        return fail(failure, file, CommitFailure::systemError, errno);
      file.temp.clear();
    }
  return true;
}

std::vector<std::string> finalNames(bool inSetOnly)
{
  std::vector<std::string> names;
  for (const Pending &file : pending)
    if (!inSetOnly || file.inSet || outputSet.contains(file.final))
      names.push_back(file.final);
  return names;
}

// The set in place in one step, or, where the file system cannot exchange
// directories, file by file from the sibling.
bool switchSet(CommitFailure &failure, std::string &leftover)
{
  std::vector<std::string> names = finalNames(true);
  commitStep();
  if (!outputSet.writeManifest(names) || !outputSet.syncDirectories()) {
    failure.file = outputSet.directory();
    failure.error = errno;
    return false;
  }
  commitStep();
  if (outputSet.exchange()) {
    for (Pending &file : pending)
      if (file.inSet)
        file.temp.clear();
    leftover = outputSet.removePrevious(commitStep);
    return true;
  }
  outputSet.moveOut();
  if (!renameAll(true, failure))
    return false;
  DirectorySet::writeManifestFor(outputSet.directory(), names);
  return true;
}

} // namespace

std::string claimName(const std::string &path)
{
  std::string base = baseName(path);
  // Deterministic, so that every run looks for the same claim.
  static const size_t claimExtra = 13;
  if (base.size() > NAME_MAX - claimExtra) {
    unsigned hash = 2166136261u;
    for (unsigned char c : base)
      hash = (hash ^ c) * 16777619u;
    char hex[16];
    snprintf(hex, sizeof(hex), ".%08x", hash);
    base = base.substr(0, NAME_MAX - claimExtra - 9) + hex;
  }
  return dirName(path) + "/." + base + ".trexl-claim";
}

bool firstFreeName(std::string &path)
{
  const std::string base(path);
  struct stat status;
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
  if (!documentPath.empty() && realPath(path) == documentPath)
    return true;
  return stat(documentPath.c_str(), &document) == 0 && stat(path.c_str(), &file) == 0
         && sameFile(file, document);
}

void beginOutputSet(const std::string &dir)
{
  SignalBlock block;
  outputSet.begin(dir, manifestForNextRun);
}

bool inOutputSet(const std::string &path)
{
  return outputSet.active() && outputSet.contains(path);
}

bool makeOutputDirectories(const std::string &path, std::vector<std::string> &failed)
{
  if (outputSet.active() && fullPath(path) == outputSet.directory())
    return true;
  if (outputSet.active() && outputSet.contains(path)) {
    SignalBlock block;
    if (outputSet.makeDirectories(path))
      return true;
    failed.push_back(path);
    return false;
  }
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash != 0)
    makeOutputDirectories(path.substr(0, slash), failed);
  SignalBlock block;
  if (mkdir(path.c_str(), 0777) == 0) {
    madeDirectories.push_back(path);
    return true;
  }
  if (errno == EEXIST)
    return true;
  failed.push_back(path);
  return false;
}

int openPendingFile(const std::string &path, bool numbered, bool isDocument,
                    std::string &temp)
{
  static const mode_t created = newFileMode();
  Pending file;
  file.final = path;
  file.numbered = numbered;
  file.document = isDocument;
  file.inSet = !numbered && outputSet.active() && outputSet.contains(path);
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
    // Set-ID bits would give whoever owns the new file what the old
    // file's owner granted.
    file.mode = status.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
  }
  SignalBlock block;
  int fd;
  if (file.inSet) {
    file.temp = outputSet.inSibling(path);
    std::vector<std::string> failed;
    if (!makeOutputDirectories(dirName(path), failed))
      return -1;
    fd = open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  else if (numbered) {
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
    file.temp = tempName(path);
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

bool commitPendingFiles(const SourceFiles &sources, CommitFailure &failure,
                        std::string &leftover)
{
  SignalBlock block;
  bool ok = checkPreconditions(sources, failure) && syncAll(failure)
            && renameAll(false, failure);
  if (ok && outputSet.active())
    ok = switchSet(failure, leftover);
  else if (ok && manifestForNextRun) {
    commitStep();
    DirectorySet::writeManifestFor(outputSet.directory(), finalNames(true));
  }
  int err = errno;
  removeTemporaries();
  if (!ok)
    removeMadeDirectories();
  pending.clear();
  madeDirectories.clear();
  errno = err;
  return ok;
}

void removePendingFiles()
{
  SignalBlock block;
  removeTemporaries();
  removeMadeDirectories();
  pending.clear();
  madeDirectories.clear();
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
