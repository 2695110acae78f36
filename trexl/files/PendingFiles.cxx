#include "files/PendingFiles.h"

#include "files/DirectorySet.h"
#include "files/Paths.h"
#include "files/SourceFiles.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <pthread.h>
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

const int cleanupSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ };

// The set of pending files the cleanup signal handler removes: the one
// pointer a handler has to reach them by.
PendingFiles *signalTarget = 0;

class SignalBlock {
public:
  SignalBlock()
  {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleanupSignals)
      sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, 0); }
private:
  sigset_t old_;
};

mode_t newFileMode()
{
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string realPath(const std::string &path)
{
  std::string full = fullPath(path);
  return full.empty() ? full : realLocation(full);
}

// What a temporary name adds to the final one: "." before, ".trexl-XXXXXX" after.
const size_t tempExtra = 14;

std::string tempName(const std::string &path)
{
  return dirName(path) + "/." + baseName(path).substr(0, NAME_MAX - tempExtra)
         + ".trexl-XXXXXX";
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

template <class File> bool fail(CommitFailure &failure, const File &file,
                                CommitFailure::Kind kind, int error)
{
  failure.kind = kind;
  failure.file = file.final;
  failure.error = error;
  return false;
}

} // namespace

PendingFiles::PendingFiles() : newFileMode_(newFileMode())
{
  // For the tests of an interrupted commit: the environment can name a
  // step of the commit at which the process is killed.
  if (const char *stop = getenv("TREXL_TEST_KILL_AT_COMMIT_STEP"))
    stopAt_ = atol(stop);
}

PendingFiles::~PendingFiles()
{
  removeAll();
  if (signalTarget == this)
    signalTarget = 0;
}

void PendingFiles::commitStep()
{
  if (++steps_ == stopAt_)
    raise(SIGKILL);
}

// Safe in a signal handler: unlinks and removes directories, changes nothing.
void PendingFiles::removeTemporaries()
{
  for (size_t i = 0; i < pending_.size(); i++)
    if (!pending_[i].temp.empty())
      unlink(pending_[i].temp.c_str());
  outputSet_.discard();
}

void PendingFiles::removeMadeDirectories()
{
  for (size_t i = madeDirectories_.size(); i > 0; i--)
    rmdir(madeDirectories_[i - 1].c_str());
}

void PendingFiles::removeForSignal()
{
  if (signalTarget) {
    signalTarget->removeTemporaries();
    signalTarget->removeMadeDirectories();
  }
}

void PendingFiles::onSignal(int sig)
{
  removeForSignal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// What must hold for every rename, checked before the first.
bool PendingFiles::checkPreconditions(const SourceFiles &sources, CommitFailure &failure) const
{
  for (const Pending &file : pending_) {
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

// The user's edits of what the previous run wrote are never replaced
// unasked.
bool PendingFiles::checkEdited(CommitFailure &failure) const
{
  if (overwriteEdited_)
    return true;
  for (const Pending &file : pending_)
    if (outputSet_.changedSince(file.final))
      failure.editedFiles.push_back(file.final);
  if (failure.editedFiles.empty())
    return true;
  failure.kind = CommitFailure::edited;
  return false;
}

bool PendingFiles::syncAll(CommitFailure &failure)
{
  for (const Pending &file : pending_) {
    commitStep();
    if (!syncPath(file.temp) || chmod(file.temp.c_str(), file.mode) != 0)
      return fail(failure, file, CommitFailure::systemError, errno);
  }
  return true;
}

// Renames the files that `inSet` selects into place, the document last.
bool PendingFiles::renameAll(bool inSet, CommitFailure &failure)
{
  for (int documents = 0; documents < 2; documents++)
    for (Pending &file : pending_) {
      if (file.document != (documents == 1) || file.inSet != inSet || file.temp.empty())
        continue;
      commitStep();
      if (inSet) {
        std::vector<std::string> failed;
        makeOutputDirectories(dirName(file.final), failed);
      }
      bool renamed = file.numbered ? renameNoReplace(file.temp.c_str(), file.final.c_str()) == 0
                                   : rename(file.temp.c_str(), file.final.c_str()) == 0;
      if (!renamed)
        return fail(failure, file, CommitFailure::systemError, errno);
      file.temp.clear();
    }
  return true;
}

std::vector<std::string> PendingFiles::finalNames(bool inSetOnly) const
{
  std::vector<std::string> names;
  for (const Pending &file : pending_)
    if (!inSetOnly || file.inSet || outputSet_.contains(file.final))
      names.push_back(file.final);
  return names;
}

// The set in place in one step, or, where the file system cannot exchange
// directories, file by file from the sibling.
bool PendingFiles::switchSet(CommitFailure &failure, std::string &leftover)
{
  std::vector<std::string> names = finalNames(true);
  commitStep();
  if (!outputSet_.writeManifest(names) || !outputSet_.syncDirectories()) {
    failure.file = outputSet_.directory();
    failure.error = errno;
    return false;
  }
  commitStep();
  if (outputSet_.exchange()) {
    for (Pending &file : pending_)
      if (file.inSet)
        file.temp.clear();
    leftover = outputSet_.removePrevious([this]() { commitStep(); });
    return true;
  }
  outputSet_.moveOut();
  if (!renameAll(true, failure))
    return false;
  DirectorySet::writeManifestFor(outputSet_.directory(), names);
  return true;
}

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

bool isFreeName(const std::string &path)
{
  struct stat status;
  return lstat(path.c_str(), &status) != 0 && lstat(claimName(path).c_str(), &status) != 0;
}

bool firstNumberedName(std::string &path, const std::function<bool(const std::string &)> &usable)
{
  std::string name(path);
  for (int num = 1; num <= 100; num++) {
    if (usable(name)) {
      path = name;
      return true;
    }
    name = path + "." + std::to_string(num);
  }
  return false;
}

bool firstFreeName(std::string &path)
{
  return firstNumberedName(path, isFreeName);
}

void PendingFiles::setDocument(const std::string &path)
{
  documentIsStdout_ = path.empty();
  documentPath_ = documentIsStdout_ ? std::string() : realPath(path);
}

bool PendingFiles::isDocumentFile(const std::string &path) const
{
  struct stat file, document;
  if (documentIsStdout_)
    return fstat(1, &document) == 0 && S_ISREG(document.st_mode)
           && stat(path.c_str(), &file) == 0 && sameFile(file, document);
  if (!documentPath_.empty() && realPath(path) == documentPath_)
    return true;
  return stat(documentPath_.c_str(), &document) == 0 && stat(path.c_str(), &file) == 0
         && sameFile(file, document);
}

void PendingFiles::beginOutputSet(const std::string &dir)
{
  SignalBlock block;
  outputSet_.begin(dir, manifestForNextRun_);
}

bool PendingFiles::inOutputSet(const std::string &path) const
{
  return outputSet_.active() && outputSet_.contains(path);
}

bool PendingFiles::makeOutputDirectories(const std::string &path,
                                         std::vector<std::string> &failed)
{
  if (outputSet_.active() && fullPath(path) == outputSet_.directory())
    return true;
  if (outputSet_.active() && outputSet_.contains(path)) {
    SignalBlock block;
    if (outputSet_.makeDirectories(path))
      return true;
    failed.push_back(path);
    return false;
  }
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash != 0)
    makeOutputDirectories(path.substr(0, slash), failed);
  SignalBlock block;
  if (mkdir(path.c_str(), 0777) == 0) {
    madeDirectories_.push_back(path);
    return true;
  }
  if (errno == EEXIST)
    return true;
  failed.push_back(path);
  return false;
}

int PendingFiles::open(const std::string &path, bool numbered, bool isDocument,
                       std::string &temp)
{
  Pending file;
  file.final = path;
  file.numbered = numbered;
  file.document = isDocument;
  file.inSet = !numbered && outputSet_.active() && outputSet_.contains(path);
  file.mode = newFileMode_;
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) {
    errno = numbered ? EEXIST : S_ISLNK(status.st_mode) ? ELOOP
            : S_ISDIR(status.st_mode) ? EISDIR : 0;
    if (errno != 0)
      return -1;
    // A device or a pipe (/dev/null, say) cannot be replaced: written as
    // it is.
    if (!S_ISREG(status.st_mode))
      return ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    // Set-ID bits would give whoever owns the new file what the old
    // file's owner granted.
    file.mode = status.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
  }
  SignalBlock block;
  int fd;
  if (file.inSet) {
    file.temp = outputSet_.inSibling(path);
    std::vector<std::string> failed;
    if (!makeOutputDirectories(dirName(path), failed))
      return -1;
    fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  else if (numbered) {
    file.temp = claimName(path);
    fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    pending_.push_back(file);
  }
  return fd;
}

int PendingFiles::openNumbered(std::string &path, bool isDocument, std::string &temp)
{
  const std::string base(path);
  for (;;) {
    path = base;
    if (!firstFreeName(path)) {
      errno = EEXIST;
      return -1;
    }
    int fd = open(path, true, isDocument, temp);
    // Taken meanwhile by another run: the next one.
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
}

void PendingFiles::abandon(const std::string &temp)
{
  SignalBlock block;
  for (size_t i = 0; i < pending_.size(); i++)
    if (pending_[i].temp == temp) {
      unlink(temp.c_str());
      pending_.erase(pending_.begin() + i);
      return;
    }
}

int PendingFiles::reopen(const std::string &temp, int &readFd)
{
  SignalBlock block;
  readFd = -1;
  bool pending = false;
  for (const Pending &file : pending_)
    pending = pending || file.temp == temp;
  if (!pending) {
    errno = EINVAL;
    return -1;
  }
  // A new file under the same name: the old one stays readable through
  // `readFd` while the new one is written.
  readFd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (readFd < 0 || unlink(temp.c_str()) != 0)
    return -1;
  return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool PendingFiles::commit(const SourceFiles &sources, CommitFailure &failure,
                          std::string &leftover)
{
  SignalBlock block;
  bool ok = checkEdited(failure) && checkPreconditions(sources, failure) && syncAll(failure)
            && renameAll(false, failure);
  if (ok && outputSet_.active())
    ok = switchSet(failure, leftover);
  else if (ok && manifestForNextRun_) {
    commitStep();
    DirectorySet::writeManifestFor(outputSet_.directory(), finalNames(true));
  }
  int err = errno;
  removeTemporaries();
  if (!ok)
    removeMadeDirectories();
  pending_.clear();
  madeDirectories_.clear();
  errno = err;
  return ok;
}

void PendingFiles::removeAll()
{
  SignalBlock block;
  removeTemporaries();
  removeMadeDirectories();
  pending_.clear();
  madeDirectories_.clear();
}

void PendingFiles::installSignalCleanup(PendingFiles &files)
{
  signalTarget = &files;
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
