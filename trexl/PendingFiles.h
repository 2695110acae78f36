// Output files that take their final names only when the run is complete.
// Each is written under a temporary name in its final directory
// (".NAME.trexl-XXXXXX", or ".NAME.trexl-claim" for a numbered name, which
// claims it) and renamed onto its final name in one short step at the end,
// the document last. After a fatal condition or a signal the temporary
// files are removed and every final file is as it was.
#ifndef PendingFiles_INCLUDED
#define PendingFiles_INCLUDED 1

#include <string>

namespace trexl {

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

// Opens a new temporary file for the final name `path` and registers it.
// With `numbered`, the name is claimed (O_EXCL on its claim name): fails
// with EEXIST when another run took it meanwhile. Without, a link or a
// directory at the final name fails with ELOOP or EISDIR; a device or a
// pipe there is opened as it is, not replaced. The final file
// gets the permissions of the file it replaces, or those of a new file
// under the umask. Returns the descriptor, with the temporary name in
// `temp`, or -1 with errno set.
int openPendingFile(const std::string &path, bool numbered, bool isDocument,
                    std::string &temp);

// Removes the pending file whose temporary name is `temp`: it is not to be
// put in place.
void abandonPendingFile(const std::string &temp);

// Flushes every pending file to disk and renames it onto its final name,
// the document last, with signals blocked; a numbered name is never
// replaced. On failure returns false with the final name in `failed` and
// errno set, and removes what was not renamed.
bool commitPendingFiles(std::string &failed);

// Removes every temporary file not yet renamed and forgets them all.
void removePendingFiles();

// On SIGINT, SIGTERM, SIGHUP and SIGPIPE: removes the temporary files and
// ends the process by the same signal.
void installSignalCleanup();

} // namespace trexl

#endif /* not PendingFiles_INCLUDED */
