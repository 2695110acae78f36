#include "entities/KeptEntities.h"

#include "files/Paths.h"
#include "text/XmlChars.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// How much of a file is compared at a time (kept small: on the stack).
enum { compareChunk = 16384 };

static bool isBareAmp(const StringC &text, size_t i)
{
  return text[i] == '&' && (i + 1 == text.size() || !startsXmlReference(text[i + 1]));
}

// The replacement text that a declaration of `text` holds: an "&" that
// starts no reference is written as "&amp;".
static StringC replacementOf(const StringC &text)
{
  static const Char amp[] = { '&', 'a', 'm', 'p', ';' };
  StringC result;
  for (size_t i = 0; i < text.size(); i++) {
    if (isBareAmp(text, i))
      result.append(amp, 5);
    else
      result += text[i];
  }
  return result;
}

// Whether `replacement` is replacementOf(text), without making it.
static bool isReplacementOf(const StringC &replacement, const StringC &text)
{
  static const Char amp[] = { '&', 'a', 'm', 'p', ';' };
  size_t j = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (isBareAmp(text, i)) {
      if (replacement.size() - j < 5 || memcmp(replacement.data() + j, amp, sizeof(amp)) != 0)
        return false;
      j += 5;
    }
    else if (j >= replacement.size() || replacement[j++] != text[i])
      return false;
  }
  return j == replacement.size();
}

// Whether the files open at `fd1` and `fd2` hold the same bytes.
static bool sameContents(int fd1, int fd2)
{
  char buf1[compareChunk], buf2[compareChunk];
  for (off_t offset = 0;; offset += sizeof(buf1)) {
    size_t n1, n2;
    if (!trexl::readFully(fd1, offset, buf1, sizeof(buf1), n1)
        || !trexl::readFully(fd2, offset, buf2, sizeof(buf2), n2) || n1 != n2
        || memcmp(buf1, buf2, n1) != 0)
      return false;
    if (n1 < sizeof(buf1))
      return true;
  }
}

KeptEntities::KeptEntity &KeptEntities::entry(const StringC &name)
{
  KeptEntity *kept = kept_.lookup(name);
  if (!kept) {
    kept = new KeptEntity(name);
    kept_.insert(kept);
  }
  return *kept;
}

Boolean KeptEntities::hasFile(const StringC &name) const
{
  const KeptEntity *kept = kept_.lookup(name);
  return kept && !kept->file.empty();
}

Boolean KeptEntities::fileCached(const StringC &name) const
{
  const KeptEntity *kept = kept_.lookup(name);
  return kept && kept->cached;
}

void KeptEntities::keepFile(const StringC &name, const std::string &path,
                            const StringC &declPath)
{
  KeptEntity &kept = entry(name);
  kept.file = path;
  kept.declPath = declPath;
  cacheFile(kept);
}

void KeptEntities::keepSharedFile(const StringC &name, const StringC &owner)
{
  const KeptEntity &first = *kept_.lookup(owner);
  KeptEntity &kept = entry(name);
  kept.file = first.file;
  kept.declPath = first.declPath;
  kept.bytes = first.bytes;
  kept.cached = first.cached;
}

// A small file read back once: later references compare with it in memory.
void KeptEntities::cacheFile(KeptEntity &kept)
{
  static const off_t cacheLimit = 1 << 20;
  int fd = open(kept.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  off_t size = lseek(fd, 0, SEEK_END);
  size_t got;
  if (size >= 0 && size <= cacheLimit) {
    kept.bytes.resize(size);
    kept.cached = trexl::readFully(fd, 0, &kept.bytes[0], size, got) && got == size_t(size);
  }
  close(fd);
}

Boolean KeptEntities::sameAsFile(const StringC &name, const std::string &bytes,
                                 int readFd) const
{
  const KeptEntity *kept = kept_.lookup(name);
  if (kept->cached)
    return bytes == kept->bytes;
  int first = open(kept->file.c_str(), O_RDONLY | O_CLOEXEC);
  Boolean same = first >= 0 && sameContents(first, readFd);
  if (first >= 0)
    close(first);
  return same;
}

void KeptEntities::keepText(const StringC &name, const StringC &text)
{
  entry(name).replacement = replacementOf(text);
}

Boolean KeptEntities::sameText(const StringC &name, const StringC &text) const
{
  return isReplacementOf(kept_.lookup(name)->replacement, text);
}

#ifdef SP_NAMESPACE
}
#endif
