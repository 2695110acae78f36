// The output files of one run, which take their final names only when the
// run is complete. Each is written under a temporary name in its final
// directory (".NAME.trexl-XXXXXX", or ".NAME.trexl-claim" for a numbered
// name, which claims it) or, when the outputs form a directory set
// (DirectorySet.h), at its own name in the set's hidden sibling. At the end
// every rename's preconditions are checked before the first; then the
// files are put in place, the document last, or the set is switched in one
// step. A run that does not complete removes the temporary files and the
// directories it made, and every final file is as it was.
//
// Owns the list of pending files, the directories the run made, the
// directory set and what the document is. Made by the application, one
// per run; the output files open through it. The cleanup signal handler
// reaches the one set of pending files that installSignalCleanup() named.
#ifndef PendingFiles_INCLUDED
#define PendingFiles_INCLUDED 1

#include "files/DirectorySet.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trexl {

class SourceFiles;

// The temporary name that claims the numbered name `path` for one run.
std::string claimName(const std::string &path);

// Whether nothing exists at `path` (a link counts, dangling or not) and no
// other run has claimed it.
bool isFreeName(const std::string &path);

// Replaces `path` by the first name among itself and its variants ".1" to
// ".99" that `usable` accepts. Returns false, `path` as it was, when none
// does.
bool firstNumberedName(std::string &path, const std::function<bool(const std::string &)> &usable);

// The same for the first free name.
bool firstFreeName(std::string &path);

// Why a commit did not happen or stopped: the final name concerned, and
// the source it would overwrite, the document, or the system's error.
struct CommitFailure {
  enum Kind { systemError, overwritesSource, overwritesDocument, edited };
  Kind kind = systemError;
  std::string file;
  std::string source;
  int error = 0;
  // With `edited`: every file the run would replace that the previous
  // run's manifest lists, changed since.
  std::vector<std::string> editedFiles;
};

class PendingFiles {
public:
  // Reads TREXL_TEST_KILL_AT_COMMIT_STEP, the tests' way to stop a commit
  // at one of its steps.
  PendingFiles();
  // Removes what was not committed (unlinks only).
  ~PendingFiles();

  // Records the document: the -o file `path`, or standard output when empty.
  void setDocument(const std::string &path);
  // What writing to `path` would overwrite: nothing, or the document being
  // written (standard output's file or the -o file).
  bool isDocumentFile(const std::string &path) const;

  // The outputs below `dir`, the document among them, are one set: switched
  // in one step when `dir` allows it (see DirectorySet::begin), else put in
  // place one by one with a manifest for the next run. Called before the
  // first output is opened.
  void beginOutputSet(const std::string &dir);
  // Whether `path` lies below the output set's directory, switched in one
  // step (a file there is written whatever the old set holds).
  bool inOutputSet(const std::string &path) const;
  // Whether the previous run's manifest named what is not plainly below
  // its directory (it was ignored).
  bool untrustedManifest() const { return outputSet_.untrustedManifest(); }
  // Files the previous run wrote and that were changed since are
  // replaced too (-x overwrite-edited); by default they stop the commit.
  void overwriteEdited(bool overwrite) { overwriteEdited_ = overwrite; }

  // Creates the directory `path` and every missing directory above it
  // (never the root), remembering those it made, so that a run that does
  // not complete removes them again. Returns true when `path` exists
  // afterwards; each level that could not be created is added to `failed`.
  bool makeOutputDirectories(const std::string &path, std::vector<std::string> &failed);

  // Opens a new temporary file for the final name `path` and registers it.
  // With `numbered`, the name is claimed (O_EXCL on its claim name): fails
  // with EEXIST when another run took it meanwhile. Without, a link or a
  // directory at the final name fails with ELOOP or EISDIR; a device or a
  // pipe there is opened as it is, not replaced. The final file gets the
  // permissions of the file it replaces, without set-user-ID and
  // set-group-ID, or those of a new file under the umask. Returns the
  // descriptor, with the temporary name in `temp`, or -1 with errno set.
  int open(const std::string &path, bool numbered, bool isDocument, std::string &temp);
  // Opens a new temporary file for the first free numbered name of `path`
  // (firstFreeName), claimed: one that another run claims first is passed
  // over. `path` receives the name taken; -1 with errno set when it cannot
  // be opened, EEXIST when all the names are taken.
  int openNumbered(std::string &path, bool isDocument, std::string &temp);
  // Removes the pending file whose temporary name is `temp`: it is not to
  // be put in place.
  void abandon(const std::string &temp);
  // Starts the pending file `temp` again, empty (its final name, claim and
  // mode unchanged): returns a descriptor to write it, and in `readFd` one
  // that reads what it held; -1 with errno set (EINVAL when `temp` is no
  // pending file).
  int reopen(const std::string &temp, int &readFd);

  // Flushes every pending file to disk and puts it in place, with signals
  // blocked (one that arrives meanwhile takes effect when it is done). A
  // final name that is a file in `sources`, the document (for another
  // file), a directory or a link, or a numbered name that was taken
  // meanwhile, or a file the previous run wrote that was changed since
  // (unless overwriteEdited), stops the commit before anything is renamed.
  // Returns false with `failure` set, and removes what was not put in
  // place. `leftover`
  // receives the hidden directory where a previous set stayed when it
  // could not be removed.
  bool commit(const SourceFiles &sources, CommitFailure &failure, std::string &leftover);
  // Removes every temporary file not yet renamed and the directories the
  // run made, and forgets them all.
  void removeAll();

  // On SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT and SIGXFSZ: removes what
  // removeAll() removes from `files` and ends the process by the same
  // signal. `files` must outlive the handlers or be replaced.
  static void installSignalCleanup(PendingFiles &files);
  // What the cleanup signal handler does but ending the process: for
  // another handler that ends it (safe in a signal handler).
  static void removeForSignal();

private:
  PendingFiles(const PendingFiles &);    // undefined
  void operator=(const PendingFiles &);  // undefined

  struct Pending {
    std::string temp;
    std::string final;
    bool numbered;
    bool document;
    bool inSet;
    mode_t mode;
  };
  static void onSignal(int sig);
  void commitStep();
  void removeTemporaries();
  void removeMadeDirectories();
  bool checkPreconditions(const SourceFiles &sources, CommitFailure &failure) const;
  bool checkEdited(CommitFailure &failure) const;
  bool syncAll(CommitFailure &failure);
  bool renameAll(bool inSet, CommitFailure &failure);
  std::vector<std::string> finalNames(bool inSetOnly) const;
  bool switchSet(CommitFailure &failure, std::string &leftover);

  // Changed only with the cleanup signals blocked, so that a handler never
  // sees them half-changed.
  std::vector<Pending> pending_;
  std::vector<std::string> madeDirectories_;
  DirectorySet outputSet_;
  bool manifestForNextRun_ = false;
  bool overwriteEdited_ = false;
  // The document: the -o file's real location, or standard output's file.
  std::string documentPath_;
  bool documentIsStdout_ = true;
  // The permissions of a new file under the umask.
  mode_t newFileMode_;
  // The commit steps taken, and the one the tests stop at (0: none).
  long steps_ = 0;
  long stopAt_ = 0;
};

} // namespace trexl

#endif /* not PendingFiles_INCLUDED */
