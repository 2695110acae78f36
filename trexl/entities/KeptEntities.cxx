/*
 * Records what the first conversion of an entity produced, as a file or as replacement text, so
 * that a later conversion can be tested against it. The keep methods fill one record per name; the
 * comparisons look that record up and use it unchecked, so a name must have been kept before it is
 * compared.
 */
#include "entities/KeptEntities.h"

#include "files/Paths.h"
#include "text/XmlChars.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// An "&" that ends the text counts as bare, since nothing follows to begin a reference.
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
  // Steps through the replacement five characters for a bare "&", otherwise one: for "R&" against
  // "R&amp;", i ends at 2 and j at 6. It never passes the replacement's size, so the subtraction
  // below cannot wrap.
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
  // Characters left over in the replacement make it different.
  return j == replacement.size();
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
  // A record made by keepText alone has an empty path, so it counts as having no file.
  return kept && !kept->file.empty();
}

Boolean KeptEntities::fileCached(const StringC &name) const
{
  const KeptEntity *kept = kept_.lookup(name);
  return kept && kept->bytes;
}

void KeptEntities::keepFile(const StringC &name, const std::string &path,
                            const std::string &finalPath, const StringC &declPath)
{
  KeptEntity &kept = entry(name);
  kept.file = path;
  kept.finalPath = finalPath;
  kept.declPath = declPath;
  cacheFile(kept);
}

void KeptEntities::keepSharedFile(const StringC &name, const StringC &owner)
{
  // The table holds pointers, so this reference stays good when entry() inserts another record.
  const KeptEntity &first = *kept_.lookup(owner);
  KeptEntity &kept = entry(name);
  kept.file = first.file;
  kept.finalPath = first.finalPath;
  kept.declPath = first.declPath;
  kept.bytes = first.bytes;
}

// A small file read back once: later references compare with it in memory.
void KeptEntities::cacheFile(KeptEntity &kept)
{
  static const size_t cacheLimit = 1 << 20;
  std::string bytes;
  // On failure the bytes stay null, and sameAsFile opens the file instead.
  if (trexl::readFile(kept.file, cacheLimit, bytes) == 0)
    kept.bytes = std::make_shared<const std::string>(std::move(bytes));
}

Boolean KeptEntities::sameAsFile(const StringC &name, const std::string &bytes,
                                 int readFd) const
{
  const KeptEntity *kept = kept_.lookup(name);
  if (kept->bytes)
    return bytes == *kept->bytes;
  int first = open(kept->file.c_str(), O_RDONLY | O_CLOEXEC);
  // A kept file that cannot be opened counts as different; readFd stays the caller's to close.
  Boolean same = first >= 0 && trexl::sameContents(first, readFd);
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
