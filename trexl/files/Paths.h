// Paths and files: the text of paths (lexical: the file system is not
// touched), where they really lead (realLocation), and reading and syncing
// files. '/' is the only separator.
#ifndef Paths_INCLUDED
#define Paths_INCLUDED 1

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct stat;

namespace trexl {

// Directory part of `path` as POSIX dirname(3) gives it: the path without
// its last component and the slashes before it; "." when there is no
// directory part, "/" for the root.
std::string dirName(const std::string &path);

// The last component of `path` (all of it when there is no '/').
std::string baseName(const std::string &path);

// Absolute form of `path`: resolved against the current directory, with
// "." and ".." components and repeated slashes removed, without touching
// the file system. Returns the empty string when the current directory
// cannot be determined.
std::string fullPath(const std::string &path);

// `path` with "." components, repeated slashes and each "NAME/.." removed,
// without touching the file system; relative stays relative (leading
// ".." kept), "" becomes ".".
std::string lexicalPath(const std::string &path);

// Whether the absolute path `inner` is `outer` itself or lies below it.
// Both must come from fullPath(); the comparison is byte for byte.
bool pathWithin(const std::string &inner, const std::string &outer);

// The real location (symbolic links resolved) of the absolute path `path`:
// the longest leading part that exists is resolved with realpath(3) and the
// components that do not exist yet are appended unchanged. Returns the
// empty string when even the root cannot be resolved.
std::string realLocation(const std::string &path);


// Reads up to `n` bytes at `offset` of the file open at `fd` into `buf`,
// fewer only at its end; `got` tells how many. False on a read error.
bool readFully(int fd, long long offset, char *buf, size_t n, size_t &got);

// Reads the file open at `fd` from its start, a chunk of at most 16 KiB at
// a time, handing each to `each` until that returns false or the file
// ends. False on a read error.
bool readChunks(int fd, const std::function<bool(const char *, size_t)> &each);

// The whole of the regular file at `path`, when it holds at most `limit`
// bytes: returns 0, or why not as an errno value (EFBIG when it holds
// more, EINVAL when it is no regular file).
int readFile(const std::string &path, size_t limit, std::string &bytes);

// The first `n` bytes of the regular file at `path` (fewer when it is
// shorter): returns 0, or why not as an errno value.
int readStart(const std::string &path, size_t n, std::string &bytes);

// Writes the `n` bytes at `p` to `fd`; false with errno set.
bool writeAll(int fd, const char *p, size_t n);

// Appends the bytes of the regular file at `from` to `fd`; false with errno
// set.
bool copyInto(int fd, const std::string &from);

// Whether the files open at `fd1` and `fd2` hold the same bytes.
bool sameContents(int fd1, int fd2);

// Whether the two describe one file (by device and inode).
bool sameFile(const struct stat &a, const struct stat &b);

// Flushes the file or directory at `path` (opened with `flags` added) to
// the disk. False, with errno kept, when it cannot be opened or synced.
bool syncPath(const std::string &path, int flags = 0);

// `path` relative to the directory `fromDir` ("../" where it climbs), by
// their absolute forms; `path` itself when those cannot be made.
std::string relativePath(const std::string &path, const std::string &fromDir);

} // namespace trexl

#endif /* not Paths_INCLUDED */
