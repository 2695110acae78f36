/*
 * Splits, normalises and compares paths as text, and reads, copies, compares and syncs files.
 * Among the text functions, fullPath joins a relative path to the current directory, and
 * relativePath compares two such results component by component; realLocation asks the file system
 * instead. Reading rests on readFully, which fills a buffer from a given offset: readChunks loops
 * over it to feed a callback, and readFile and copyInto pass callbacks that collect or write the
 * bytes. No state is kept between calls.
 */
#include "files/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trexl {

std::string dirName(const std::string &path)
{
  if (path.empty())
    return ".";
  size_t end = path.size();
  // Trailing slashes are no component: "a/b//" shrinks to "a/b". Stopping at 1 keeps the root, so
  // "///" ends as "/".
  while (end > 1 && path[end - 1] == '/')
    --end;
  if (end == 1 && path[0] == '/')
    return "/";
  size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos)
    return ".";
  // For "a//b" the slash found is at 2 and steps back to 1, giving "a". Reaching 0 means only
  // slashes precede the name.
  while (slash > 0 && path[slash - 1] == '/')
    --slash;
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string &path)
{
  // A trailing slash leaves nothing after it: "a/b/" gives "", though dirName gives "a" for it.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

static std::string currentDirectory()
{
  std::vector<char> buf(256);
  for (;;) {
    if (getcwd(buf.data(), buf.size()))
      return std::string(buf.data());
    if (errno != ERANGE)
      return std::string();
    buf.resize(buf.size() * 2);
  }
}

std::string fullPath(const std::string &path)
{
  std::string joined;
  if (!path.empty() && path[0] == '/')
    joined = path;
  else {
    joined = currentDirectory();
    if (joined.empty())
      return joined;
    joined += '/';
    joined += path;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < joined.size()) {
    size_t next = joined.find('/', i);
    if (next == std::string::npos)
      next = joined.size();
    std::string part = joined.substr(i, next - i);
    if (part == "..") {
      // At the root ".." has nothing to remove and is dropped: "/../a" becomes "/a".
      if (!parts.empty())
        parts.pop_back();
    }
    else if (!part.empty() && part != ".")
      parts.push_back(part);
    i = next + 1;
  }
  std::string result;
  for (const std::string &part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? std::string("/") : result;
}

std::string lexicalPath(const std::string &path)
{
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  for (size_t i = 0; i <= path.size();) {
    size_t next = std::min(path.find('/', i), path.size());
    std::string part = path.substr(i, next - i);
    // A ".." cancels only a real name. In "a/../../b" the first removes "a" and the second is
    // kept, giving "../b"; in "/a/../../b" the second is dropped, giving "/b".
    if (part == ".." && !parts.empty() && parts.back() != "..")
      parts.pop_back();
    else if (part == ".." && absolute)
      ;
    else if (!part.empty() && part != ".")
      parts.push_back(part);
    i = next + 1;
  }
  std::string result(absolute ? "/" : "");
  for (size_t i = 0; i < parts.size(); i++)
    result += (i ? "/" : "") + parts[i];
  return result.empty() ? "." : result;
}

bool pathWithin(const std::string &inner, const std::string &outer)
{
  if (outer == "/")
    return !inner.empty() && inner[0] == '/';
  // The prefix must end at a component boundary: "/a/bc" starts with "/a/b" but has 'c' at index
  // 4, so it is not within. The root needs its own case above because it already ends in the slash
  // looked for here.
  return inner.compare(0, outer.size(), outer) == 0
         && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

std::string realLocation(const std::string &path)
{
  std::string existing = path;
  std::string rest;
  for (;;) {
    char *real = realpath(existing.c_str(), 0);
    if (real) {
      std::string result(real);
      free(real);
      // `rest` starts with '/', which is dropped after the root to avoid "//".
      if (!rest.empty())
        result += (result == "/" ? rest.substr(1) : rest);
      return result;
    }
    if (existing == "/" || existing.empty())
      return std::string();
    size_t slash = existing.rfind('/');
    // Moves the last component over to `rest`. If only "/a" exists and leads to "/x", "/a/b/c"
    // takes two rounds, `rest` grows to "/b/c" and the result is "/x/b/c".
    rest = existing.substr(slash) + rest;
    existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
  }
}

bool readFully(int fd, long long offset, char *buf, size_t n, size_t &got)
{
  got = 0;
  while (got < n) {
    // pread leaves the descriptor's own position alone, so the offset must count what earlier
    // short reads delivered.
    ssize_t r = pread(fd, buf + got, n - got, offset + got);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0)
      return false;
    if (r == 0)
      break;
    got += r;
  }
  return true;
}

// Small enough for the stack of whoever reads.
enum { chunkSize = 16384 };

bool readChunks(int fd, const std::function<bool(const char *, size_t)> &each)
{
  char buf[chunkSize];
  for (long long offset = 0;;) {
    size_t got;
    if (!readFully(fd, offset, buf, sizeof(buf), got))
      return false;
    // A short chunk marks the end: 20000 bytes arrive as 16384 and 3616, with no third read. An
    // empty file never reaches `each`. A stop by `each` also returns true, so readFile checks the
    // size again afterwards.
    if (got == 0 || !each(buf, got) || got < sizeof(buf))
      return true;
    offset += got;
  }
}

int readFile(const std::string &path, size_t limit, std::string &bytes)
{
  // A pipe would wait for a writer before it is seen to be one.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return errno;
  struct stat status;
  int error = fstat(fd, &status) != 0 ? errno
              : !S_ISREG(status.st_mode) ? EINVAL
              : (unsigned long long)status.st_size > limit ? EFBIG : 0;
  bytes.clear();
  if (!error && !readChunks(fd, [&](const char *p, size_t n) {
        bytes.append(p, n);
        return bytes.size() <= limit;
      }))
    error = errno;
  // It grew while read.
  if (!error && bytes.size() > limit)
    error = EFBIG;
  close(fd);
  return error;
}

int readStart(const std::string &path, size_t n, std::string &bytes)
{
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return errno;
  struct stat status;
  int error = fstat(fd, &status) != 0 ? errno : !S_ISREG(status.st_mode) ? EINVAL : 0;
  bytes.assign(error ? 0 : n, '\0');
  size_t got = 0;
  if (!error && !readFully(fd, 0, &bytes[0], n, got))
    error = errno;
  // Cuts the zero filling down to what was really read, also after an error.
  bytes.resize(got);
  close(fd);
  return error;
}

bool writeAll(int fd, const char *p, size_t n)
{
  // write may take fewer bytes than asked, so the loop goes on with the remainder.
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w < 0)
      return false;
    p += w;
    n -= w;
  }
  return true;
}

bool copyInto(int fd, const std::string &from)
{
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat status;
  bool ok = in >= 0 && fstat(in, &status) == 0 && S_ISREG(status.st_mode)
            && readChunks(in, [fd](const char *p, size_t n) { return writeAll(fd, p, n); });
  int err = errno;
  if (in >= 0)
    close(in);
  errno = err;
  return ok;
}

bool sameContents(int fd1, int fd2)
{
  char buf1[chunkSize], buf2[chunkSize];
  for (long long offset = 0;; offset += sizeof(buf1)) {
    size_t n1, n2;
    // The lengths are compared before memcmp, so it looks only at bytes both reads filled. A read
    // error counts as a difference.
    if (!readFully(fd1, offset, buf1, sizeof(buf1), n1)
        || !readFully(fd2, offset, buf2, sizeof(buf2), n2) || n1 != n2
        || memcmp(buf1, buf2, n1) != 0)
      return false;
    if (n1 < sizeof(buf1))
      return true;
  }
}

bool sameFile(const struct stat &a, const struct stat &b)
{
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static std::vector<std::string> components(const std::string &absolute)
{
  std::vector<std::string> parts;
  size_t start = 1;
  while (start < absolute.size()) {
    size_t slash = absolute.find('/', start);
    if (slash == std::string::npos)
      slash = absolute.size();
    // Expects fullPath's form, without repeated slashes; "/" gives an empty list.
    parts.push_back(absolute.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string relativePath(const std::string &path, const std::string &fromDir)
{
  std::string to = fullPath(path), from = fullPath(fromDir);
  if (to.empty() || from.empty())
    return path;
  std::vector<std::string> toParts = components(to), fromParts = components(from);
  size_t common = 0;
  // "/a/b/c" from "/a/d" shares one component, so one "../" climbs out of "d" and "b/c" follows:
  // "../b/c".
  while (common < toParts.size() && common < fromParts.size()
         && toParts[common] == fromParts[common])
    common++;
  std::string result;
  for (size_t i = common; i < fromParts.size(); i++)
    result += "../";
  for (size_t i = common; i < toParts.size(); i++) {
    result += toParts[i];
    if (i + 1 < toParts.size())
      result += '/';
  }
  return result.empty() ? "." : result;
}

bool syncPath(const std::string &path, int flags)
{
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0)
    return false;
  bool synced = fsync(fd) == 0;
  // close may change errno, so fsync's value is saved across it.
  int err = errno;
  close(fd);
  errno = err;
  return synced;
}

} // namespace trexl
