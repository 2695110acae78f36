// The output files of one run, which take their final names only when the
// run is complete. Each is written under a temporary name in its final
// directory (".NAME.trexl-XXXXXX", or ".NAME.trexl-claim" for a numbered
// name, which claims it) or, when the outputs form a directory set
// (DirectorySet.h), at its own name in the set's hidden sibling. At the end
// the output directory settles what becomes of files edited since the last
// run and of the user's own (OutputDirectory.h); every rename's
// preconditions are checked before the first; then the files are put in
// place, the document last, or the set is switched in one step. A run that
// does not complete removes the temporary files and the directories it
// made, and every final file is as it was.
//
// Owns the list of pending files, the directories the run made, the
// output directory and what the document is. Made by the application, one
// per run; the output files open through it. The cleanup signal handler
// reaches the one set of pending files that installSignalCleanup() named.
#ifndef PendingFiles_INCLUDED
#define PendingFiles_INCLUDED 1

#include "files/Manifest.h"
#include "files/OutputDirectory.h"
#include "files/NumberedNames.h"
#include "files/ThreeWayMerge.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace trexl {

class SourceFiles;

// Why a commit did not happen or stopped: the final name concerned, and
// the source it would overwrite, the document, or the system's error.
struct CommitFailure {
  enum Kind { systemError, overwritesSource, overwritesDocument, edited };
  Kind kind = systemError;
  std::string file;
  std::string source;
  int error = 0;
  // With `edited`: the files the run would replace that the previous
  // run's manifest lists, changed since; those it does not list (the
  // user's own); and those that are no regular file.
  std::vector<std::string> editedFiles;
  std::vector<std::string> usersFiles;
  std::vector<std::string> notFiles;
};

class PendingFiles {
public:
  // One pending file.
  struct File {
    std::string temp;
    std::string final;
    bool numbered = false;
    bool document = false;
    bool inSet = false;
    mode_t mode = 0;
    // Below the output directory: an output, or a base, copy or conflict
    // file; with `kind`, what an output reads as.
    bool inDirectory = false;
    Manifest::Role role = Manifest::output;
    ThreeWayMerge::Kind kind = ThreeWayMerge::entity;
    // What a merged file gains after its first `markAt` bytes, where they
    // are the new conversion's (the DTD file's header says it holds
    // edits).
    size_t markAt = 0;
    std::string mark;
    // The final name of the pending file whose bytes it holds, copied
    // (an output's base): their hashes are one.
    std::string copyOf;
  };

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

  // The outputs below `dir` keep a manifest for the next run, which tells
  // what it may replace; with `mayExchange`, they and the document are one
  // set, switched in one step where the directory allows it (see
  // DirectorySet::begin), else put in place one by one. Called before the
  // first output is opened.
  void beginOutputDirectory(const std::string &dir, bool mayExchange);
  // Whether `path` lies below the output set's directory, switched in one
  // step (a file there is written whatever the old set holds).
  bool inOutputSet(const std::string &path) const;
  // Whether `path` lies below the output directory, whose manifest keeps
  // what is written there.
  bool inKeptDirectory(const std::string &path) const
  {
    return directory_.kept() && directory_.contains(path);
  }
  // What became of edited files, as the run goes and at the commit.
  CommitReport &report() { return report_; }
  // How the previous run's manifest was read.
  Manifest::Status manifestStatus() const { return directory_.manifestStatus(); }
  // What becomes of files of the previous run edited since, and of the
  // user's own: merged (-x merge), replaced with a copy kept
  // (-x overwrite-edited); otherwise they stop the commit.
  void setEditFlags(bool merge, bool overwrite) { directory_.setEditFlags(merge, overwrite); }

  // Creates the directory `path` and every missing directory above it
  // (never the root), remembering those it made, so that a run that does
  // not complete removes them again. Returns true when `path` exists
  // afterwards; each level that could not be created is added to `failed`.
  bool makeOutputDirectories(const std::string &path, std::vector<std::string> &failed);

  // Opens a new temporary file for the final name `path` and registers it.
  // With `numbered`, the name is claimed (O_EXCL on its claim name): fails
  // with EEXIST when another run took it meanwhile. Without, a link or a
  // directory at the final name fails with ELOOP or EISDIR, a socket or a
  // pipe (which would block the run; but for the document) with ENXIO; a
  // device (/dev/null) or the document's pipe is opened as it is, not
  // replaced. The final file gets the permissions of
  // the file it replaces, without set-user-ID and set-group-ID, or those of
  // a new file under the umask. Returns the descriptor, with the temporary
  // name in `temp`, or -1 with errno set.
  int open(const std::string &path, bool numbered, bool isDocument, std::string &temp);
  // Opens a new temporary file for the first free numbered name of `path`
  // (firstFreeName), claimed: one that another run claims first is passed
  // over. `path` receives the name taken; -1 with errno set when it cannot
  // be opened, EEXIST when all the names are taken.
  int openNumbered(std::string &path, bool isDocument, std::string &temp);
  // What the pending file `temp` reads as, for a merge (an entity unless
  // said otherwise, the document a document).
  void setKind(const std::string &temp, ThreeWayMerge::Kind kind);
  // What the pending file for the final name `path` gains after its first
  // `at` bytes when it is merged (see File::mark).
  void setMergeMark(const std::string &path, size_t at, const std::string &mark);
  // Removes the pending file whose temporary name is `temp`: it is not to
  // be put in place.
  void abandon(const std::string &temp);
  // Starts the pending file `temp` again, empty (its final name, claim and
  // mode unchanged): returns a descriptor to write it, and in `readFd` one
  // that reads what it held; -1 with errno set (EINVAL when `temp` is no
  // pending file).
  int reopen(const std::string &temp, int &readFd);

  // The pending files, for the output directory's settling.
  const std::vector<File> &files() const { return pending_; }
  // Adds a pending file for `path` below the output directory in `role`,
  // holding `bytes`, or else the bytes of the file at `from`: with
  // `mayLink`, a link to it where the file system allows (for a file whose
  // name then gets another file, or goes with the previous set). False
  // with errno set.
  bool add(const std::string &path, Manifest::Role role, const std::string *bytes,
           const std::string *from, bool mayLink);
  // The pending file `i` holds `bytes`, or else those of the file at
  // `from` (linked, with `mayLink`, as add() does).
  bool replaceContent(size_t i, const std::string *bytes, const std::string *from,
                      bool mayLink);

  // Settles what becomes of the output directory's edited files and of
  // the user's own (it reads and merges: not with signals blocked), adding
  // the bases, copies and conflict files that follow. False with the
  // refused files in `failure`: then nothing is put in place, and every
  // pending file is removed.
  bool prepare(CommitFailure &failure);
  // Flushes every pending file to disk and puts it in place, with signals
  // blocked (one that arrives meanwhile takes effect when it is done). A
  // final name that is a file in `sources`, the document (for another
  // file), a directory or a link, or a numbered name that was taken
  // meanwhile, stops the commit before anything is renamed. Returns false
  // with `failure` set, and removes what was not put in place; report()
  // says what became of edited files. `leftover` receives the hidden
  // directory where a previous set stayed when it could not be removed.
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

  static void onSignal(int sig);
  void commitStep();
  void removeTemporaries();
  void removeMadeDirectories();
  int openTemporary(File &file);
  bool checkPreconditions(const SourceFiles &sources, CommitFailure &failure) const;
  bool syncAll(CommitFailure &failure);
  bool renameAll(bool inSet, CommitFailure &failure);
  bool switchSet(CommitFailure &failure, std::string &leftover);

  // Changed only with the cleanup signals blocked, so that a handler never
  // sees them half-changed.
  std::vector<File> pending_;
  std::vector<std::string> madeDirectories_;
  OutputDirectory directory_;
  CommitReport report_;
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
