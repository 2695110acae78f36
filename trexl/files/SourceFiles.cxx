/*
 * Turns paths into file identities with stat(), so differing names for one object meet in one
 * record, and keeps the running byte totals.
 */
#include "files/SourceFiles.h"

namespace trexl {

SourceFiles::Source &SourceFiles::add(const struct stat &status, const std::string &name)
{
  Source &source = sources_[std::make_pair(status.st_dev, status.st_ino)];
  if (source.name.empty())
    source.name = name;
  return source;
}

void SourceFiles::addPath(const std::string &path)
{
  struct stat status;
  if (stat(path.c_str(), &status) == 0)
    add(status, path);
}

const std::string *SourceFiles::find(const std::string &path) const
{
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return 0;
  auto found = sources_.find(std::make_pair(status.st_dev, status.st_ino));
  return found == sources_.end() ? 0 : &found->second.name;
}

void SourceFiles::noteRead(Source &source, unsigned long long offset, unsigned long long n)
{
  if (!source.read) {
    source.read = true;
    source.counted = counting_;
  }
  if (!source.counted)
    return;
  delivered_ += n;
  source.delivered += n;
  unsigned long long end = offset + n;
  // `distinct` is a high-water mark: if it is 100, reading 50 bytes at offset 80 adds 50 to
  // delivered_ but only 30 to distinct_, so rereadBytes() grows by 20.
  if (end > source.distinct) {
    distinct_ += end - source.distinct;
    source.distinct = end;
  }
}

} // namespace trexl
