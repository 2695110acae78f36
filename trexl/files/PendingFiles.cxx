#include "files/PendingFiles.h"

#include "files/Paths.h"
#include "files/SignalBlock.h"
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

// The set of pending files the cleanup signal handler removes: the one
// pointer a handler has to reach them by.
PendingFiles *signalTarget = 0;


mode_t newFileMode()
{
  // The umask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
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

// The temporary file shares the final directory, so the rename stays within one file system. The
// cut keeps the name within NAME_MAX: with 255, 241 bytes of the base remain and the 14 added ones
// fill it. mkostemp needs the six X at the end.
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
  // These two errors mean that the kernel or the file system lacks the flag. link also fails when
  // the target exists, so the fallback does not replace a file either.
  if (errno != ENOSYS && errno != EINVAL)
    return -1;
  if (link(from, to) != 0)
    return -1;
  return unlink(from);
}

template <class Pending> bool fail(CommitFailure &failure, const Pending &file,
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
  // The handler may still use this object until the removal is done; afterwards the pointer must
  // not outlive it. Another set may have been named meanwhile, and that one stays.
  removeAll();
  if (signalTarget == this)
    signalTarget = 0;
}

void PendingFiles::commitStep()
{
  // Steps count from 1, so a `stopAt_` of 0 never matches. SIGKILL can be neither caught nor
  // blocked, so no cleanup runs, as in a crash.
  if (++steps_ == stopAt_)
    raise(SIGKILL);
}

// Safe in a signal handler: unlinks and removes directories, changes nothing.
void PendingFiles::removeTemporaries()
{
  for (size_t i = 0; i < pending_.size(); i++)
    if (!pending_[i].temp.empty())
      unlink(pending_[i].temp.c_str());
  directory_.set().discard();
}

void PendingFiles::removeMadeDirectories()
{
  // Parents are recorded before their children, so the list is walked backwards: "a/b" has to go
  // before "a". rmdir refuses a directory that still holds something, which therefore stays.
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
  // With the default action back, the raised signal ends the process once the handler returns and
  // unblocks it, so the parent sees the true cause of death.
  signal(sig, SIG_DFL);
  raise(sig);
}

// What must hold for every rename, checked before the first.
bool PendingFiles::checkPreconditions(const SourceFiles &sources, CommitFailure &failure) const
{
  for (const File &file : pending_) {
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

bool PendingFiles::syncAll(CommitFailure &failure)
{
  for (const File &file : pending_) {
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
    for (File &file : pending_) {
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
      // A link to the file already there (one kept as the user left it)
      // is not renamed over it: what is left of it goes.
      struct stat temp, final;
      if (lstat(file.temp.c_str(), &temp) == 0 && lstat(file.final.c_str(), &final) == 0
          && sameFile(temp, final))
        unlink(file.temp.c_str());
      file.temp.clear();
    }
  return true;
}

// The set in place in one step, or, where the file system cannot exchange
// directories, file by file from the sibling.
bool PendingFiles::switchSet(CommitFailure &failure, std::string &leftover)
{
  DirectorySet &set = directory_.set();
  commitStep();
  if (!set.writeManifest(directory_.entries(*this, true)) || !set.syncDirectories()) {
    failure.file = directory_.directory();
    failure.error = errno;
    return false;
  }
  commitStep();
  if (set.exchange()) {
    for (File &file : pending_)
      if (file.inSet)
        file.temp.clear();
    leftover = set.removePrevious(directory_.accounted(), [this]() { commitStep(); });
    return true;
  }
  set.moveOut();
  if (!renameAll(true, failure))
    return false;
  directory_.finishInPlace(*this);
  return true;
}

void PendingFiles::setDocument(const std::string &path)
{
  documentIsStdout_ = path.empty();
  // The location is resolved now, and works for a document that does not exist yet.
  documentPath_ = documentIsStdout_ ? std::string() : realPath(path);
}

bool PendingFiles::isDocumentFile(const std::string &path) const
{
  struct stat file, document;
  // Only a regular file behind standard output can be overwritten by name; a terminal or a pipe
  // cannot.
  if (documentIsStdout_)
    return fstat(1, &document) == 0 && S_ISREG(document.st_mode)
           && stat(path.c_str(), &file) == 0 && sameFile(file, document);
  // Comparing locations works before either file exists; the device and inode below also catch
  // hard links.
  if (!documentPath_.empty() && realPath(path) == documentPath_)
    return true;
  return stat(documentPath_.c_str(), &document) == 0 && stat(path.c_str(), &file) == 0
         && sameFile(file, document);
}

void PendingFiles::beginOutputDirectory(const std::string &dir, bool mayExchange)
{
  directory_.read(dir);
  if (!mayExchange || directory_.manifestStatus() == Manifest::refused)
    return;
  SignalBlock block;
  directory_.beginSet();
}

bool PendingFiles::inOutputSet(const std::string &path) const
{
  return directory_.set().active() && directory_.set().contains(path);
}

bool PendingFiles::makeOutputDirectories(const std::string &path,
                                         std::vector<std::string> &failed)
{
  const DirectorySet &set = directory_.set();
  if (set.active() && fullPath(path) == directory_.directory())
    return true;
  if (set.active() && set.contains(path)) {
    SignalBlock block;
    if (directory_.set().makeDirectories(path))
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
  File file;
  file.final = path;
  file.numbered = numbered;
  file.document = isDocument;
  file.kind = isDocument ? ThreeWayMerge::document : ThreeWayMerge::entity;
  file.mode = newFileMode_;
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) {
    // A pipe would block the run until something reads it: only the
    // document (named by the user, read by the user) is written into one.
    errno = numbered ? EEXIST : S_ISLNK(status.st_mode) ? ELOOP
            : S_ISDIR(status.st_mode) ? EISDIR
            : (S_ISFIFO(status.st_mode) && !isDocument) || S_ISSOCK(status.st_mode) ? ENXIO
            : 0;
    if (errno != 0)
      return -1;
    // A device (/dev/null, say) or the document's pipe cannot be replaced:
    // written as it is.
    if (!S_ISREG(status.st_mode))
      return ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    // Set-ID bits would give whoever owns the new file what the old
    // file's owner granted.
    file.mode = status.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
  }
  int fd = openTemporary(file);
  if (fd >= 0)
    temp = file.temp;
  return fd;
}

// Registers `file` under a new temporary name: in the set's sibling, as
// a numbered name's claim, or beside its final name.
int PendingFiles::openTemporary(File &file)
{
  const std::string &path = file.final;
  file.inSet = !file.numbered && inOutputSet(path);
  file.inDirectory = directory_.kept() && directory_.contains(path);
  SignalBlock block;
  int fd;
  if (file.inSet) {
    file.temp = directory_.set().inSibling(path);
    std::vector<std::string> failed;
    if (!makeOutputDirectories(dirName(path), failed))
      return -1;
    fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  else if (file.numbered) {
    file.temp = claimName(path);
    fd = ::open(file.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Taken between the look and the claim: by a run that has finished.
    struct stat status;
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
  if (fd >= 0)
    pending_.push_back(file);
  return fd;
}

int PendingFiles::openNumbered(std::string &path, bool isDocument, std::string &temp)
{
  const std::string base(path);
  for (;;) {
    // The search restarts from the original name; going on from "x.1" would give "x.1.1". The name
    // just lost is passed over because its claim or file is now seen.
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

void PendingFiles::setKind(const std::string &temp, ThreeWayMerge::Kind kind)
{
  for (File &file : pending_)
    if (file.temp == temp)
      file.kind = kind;
}

void PendingFiles::setMergeMark(const std::string &path, size_t at, const std::string &mark)
{
  for (File &file : pending_)
    if (file.final == path) {
      file.markAt = at;
      file.mark = mark;
    }
}

bool PendingFiles::add(const std::string &path, Manifest::Role role, const std::string *bytes,
                       const std::string *from, bool mayLink)
{
  File file;
  file.final = path;
  file.role = role;
  file.mode = newFileMode_;
  // A copy keeps the permissions of what it copies (a link shares them).
  struct stat status;
  if (from && stat(from->c_str(), &status) == 0)
    file.mode = status.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);
  std::vector<std::string> failed;
  if (!makeOutputDirectories(dirName(path), failed))
    return false;
  for (const File &pending : pending_)
    if (from && !mayLink && pending.temp == *from)
      file.copyOf = pending.final;
  int fd = openTemporary(file);
  if (fd < 0)
    return false;
  close(fd);
  return replaceContent(pending_.size() - 1, bytes, from, mayLink);
}

bool PendingFiles::replaceContent(size_t i, const std::string *bytes, const std::string *from,
                                  bool mayLink)
{
  SignalBlock block;
  const std::string &temp = pending_[i].temp;
  if (unlink(temp.c_str()) != 0)
    return false;
  // The same bytes, and its permissions: a link where the file system
  // allows one.
  if (from && mayLink && link(from->c_str(), temp.c_str()) == 0)
    return true;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  bool ok = bytes ? writeAll(fd, bytes->data(), bytes->size()) : copyInto(fd, *from);
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

void PendingFiles::abandon(const std::string &temp)
{
  SignalBlock block;
  // Only a registered name is unlinked. The loop ends at the match, since erase shifts the entries
  // behind it.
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
  for (const File &file : pending_)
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

bool PendingFiles::prepare(CommitFailure &failure)
{
  if (!directory_.kept() || directory_.settle(*this, failure, report_))
    return true;
  removeAll();
  return false;
}

bool PendingFiles::commit(const SourceFiles &sources, CommitFailure &failure,
                          std::string &leftover)
{
  SignalBlock block;
  bool ok = checkPreconditions(sources, failure) && syncAll(failure)
            && renameAll(false, failure);
  if (ok && directory_.set().active())
    ok = switchSet(failure, leftover);
  else if (ok && directory_.kept()) {
    commitStep();
    directory_.finishInPlace(*this);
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
  // After a commit both lists are empty, so the destructor's call finds no files or directories in
  // them to remove.
  SignalBlock block;
  removeTemporaries();
  removeMadeDirectories();
  pending_.clear();
  madeDirectories_.clear();
}

void PendingFiles::installSignalCleanup(PendingFiles &files)
{
  signalTarget = &files;
  installCleanupHandler(onSignal);
}

} // namespace trexl
