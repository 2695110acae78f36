// Output files that take their final names only when the run is complete.
// Each is written under a temporary name in its final directory
// (".NAME.trexl-XXXXXX", or ".NAME.trexl-claim" for a numbered name, which
// claims it) or, when the outputs form a directory set (DirectorySet.h),
// at its own name in the set's hidden sibling. At the end every rename's
// preconditions are checked before the first; then the files are put in
// place, the document last, or the set is switched in one step. After a
// fatal condition or a signal the temporary files and the directories the
// run made are removed, and every final file is as it was.
#ifndef PendingFiles_INCLUDED
#define PendingFiles_INCLUDED 1

#include <string>
#include <vector>

namespace trexl {

class SourceFiles;

// The temporary name that claims the numbered name `path` for one run.
std::string claimName(const std::string &path);

// Replaces `path` by the first name among itself and its variants ".1" to
// ".99" of which nothing exists (a link counts, dangling or not) and that no
// other run has claimed. Returns false when all are taken.
bool firstFreeName(std::string &path);

// What writing to `path` would overwrite: nothing, or the document being
// written (standard output's file or the -o file).
bool isDocumentFile(const std::string &path);

// Records the document: the -o file `path`, or standard output when empty.
void setDocument(const std::string &path);

// The outputs below `dir`, the document among them, are one set: switched
// in one step when `dir` allows it (see DirectorySet::begin), else put in
// place one by one with a manifest for the next run. Called before the
// first output is opened.
void beginOutputSet(const std::string &dir);

// Whether `path` lies below the output set's directory, switched in one
// step (a file there is written whatever the old set holds).
bool inOutputSet(const std::string &path);

// Creates the directory `path` and every missing directory above it (never
// the root), remembering those it made, so that a run that does not
// complete removes them again. Returns true when `path` exists afterwards;
// each level that could not be created is added to `failed`.
bool makeOutputDirectories(const std::string &path, std::vector<std::string> &failed);

// Opens a new temporary file for the final name `path` and registers it.
// With `numbered`, the name is claimed (O_EXCL on its claim name): fails
// with EEXIST when another run took it meanwhile. Without, a link or a
// directory at the final name fails with ELOOP or EISDIR; a device or a
// pipe there is opened as it is, not replaced. The final file gets the
// permissions of the file it replaces, without set-user-ID and set-group-ID,
// or those of a new file under the umask. Returns the descriptor, with the
// temporary name in `temp`, or -1 with errno set.
int openPendingFile(const std::string &path, bool numbered, bool isDocument,
                    std::string &temp);

// Removes the pending file whose temporary name is `temp`: it is not to be
// put in place.
void abandonPendingFile(const std::string &temp);

// Why a commit did not happen or stopped: the final name concerned, and
// the source it would overwrite, the document, or the system's error.
struct CommitFailure {
  enum Kind { systemError, overwritesSource, overwritesDocument };
  Kind kind = systemError;
  std::string file;
  std::string source;
  int error = 0;
};

// Flushes every pending file to disk and puts it in place, with signals
// blocked (one that arrives meanwhile takes effect when it is done). A
// final name that is a file in `sources`, the document (for another file),
// a directory or a link, or a numbered name that was taken meanwhile, stops
// the commit before anything is renamed. Returns false with `failure` set,
// and removes what was not put in place. `leftover` receives the hidden
// directory where a previous set stayed when it could not be removed.
bool commitPendingFiles(const SourceFiles &sources, CommitFailure &failure,
                        std::string &leftover);

// Removes every temporary file not yet renamed and the directories the run
// made, and forgets them all.
void removePendingFiles();

// On SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT and SIGXFSZ: removes what
// removePendingFiles() removes and ends the process by the same signal.
void installSignalCleanup();

} // namespace trexl

#endif /* not PendingFiles_INCLUDED */
