/*
 * Wraps the library's storage objects so that each successful read is reported to the shared
 * SourceFiles. Each manager lets its base class open the object, identifies what was opened by its
 * stat data, and returns a counting wrapper that owns the original. When the stat fails, the plain
 * object is returned and its reads go uncounted. The SourceFiles must outlive the wrappers, which
 * hold references into it.
 */
#include "SourceStorage.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// A storage object whose reads are counted against its source.
class CountedStorageObject : public StorageObject {
public:
  CountedStorageObject(StorageObject *object, trexl::SourceFiles &sources,
                       trexl::SourceFiles::Source &source)
  : object_(object), sources_(sources), source_(source), offset_(0)
  {
  }
  ~CountedStorageObject() { delete object_; }
  Boolean read(char *buf, size_t bufSize, Messenger &mgr, size_t &nread)
  {
    if (!object_->read(buf, bufSize, mgr, nread))
      return 0;
    // The offset goes along with the count so that repeated reads can be told from new ones: two
    // reads of 4096 bytes report offsets 0 and 4096, and after a rewind the first reports 0 again.
    sources_.noteRead(source_, offset_, nread);
    offset_ += nread;
    return 1;
  }
  Boolean rewind(Messenger &mgr)
  {
    offset_ = 0;
    return object_->rewind(mgr);
  }
  void willNotRewind() { object_->willNotRewind(); }
  size_t getBlockSize() const { return object_->getBlockSize(); }
private:
  StorageObject *object_;
  trexl::SourceFiles &sources_;
  trexl::SourceFiles::Source &source_;
  unsigned long long offset_;
};

} // namespace

SourceFileStorageManager::SourceFileStorageManager(
  const CharsetInfo *filenameCharset, const OutputCodingSystem *filenameCodingSystem,
  Boolean restrictFileReading, trexl::SourceFiles &sources)
: PosixStorageManager("OSFILE", filenameCharset, filenameCodingSystem, 5,
                      restrictFileReading),
  filenameCodingSystem_(filenameCodingSystem), sources_(sources)
{
}

StorageObject *SourceFileStorageManager::makeStorageObject(
  const StringC &id, const StringC &baseId, Boolean search, Boolean mayRewind,
  Messenger &mgr, StringC &foundId)
{
  StorageObject *object
    = PosixStorageManager::makeStorageObject(id, baseId, search, mayRewind, mgr, foundId);
  if (!object)
    return 0;
  String<char> bytes = filenameCodingSystem_->convertOut(foundId);
  std::string path(bytes.data(), bytes.size());
  // The string is built from an explicit size, so a terminating NUL among the converted bytes
  // would otherwise become part of the recorded name.
  if (!path.empty() && path[path.size() - 1] == '\0')
    path.resize(path.size() - 1);
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return object;
  return new CountedStorageObject(object, sources_, sources_.add(status, path));
}

SourceFdStorageManager::SourceFdStorageManager(const CharsetInfo *idCharset,
                                               trexl::SourceFiles &sources)
: PosixFdStorageManager("OSFD", idCharset), sources_(sources)
{
}

StorageObject *SourceFdStorageManager::makeStorageObject(
  const StringC &id, const StringC &baseId, Boolean search, Boolean mayRewind,
  Messenger &mgr, StringC &foundId)
{
  StorageObject *object
    = PosixFdStorageManager::makeStorageObject(id, baseId, search, mayRewind, mgr, foundId);
  if (!object)
    return 0;
  std::string digits;
  for (size_t i = 0; i < id.size() && id[i] >= '0' && id[i] <= '9'; i++)
    digits += char(id[i]);
  struct stat status;
  // Only an id made entirely of digits is looked up: "12" gives descriptor 12, while "3a" yields
  // one digit for two characters and stays uncounted.
  if (digits.empty() || digits.size() != id.size()
      || fstat(atoi(digits.c_str()), &status) != 0)
    return object;
  std::string name = digits == "0" ? "standard input" : "file descriptor " + digits;
  return new CountedStorageObject(object, sources_, sources_.add(status, name));
}

#ifdef SP_NAMESPACE
}
#endif
