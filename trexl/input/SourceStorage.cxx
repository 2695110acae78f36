/*
 * Puts a wrapper around each file or descriptor that the library's storage managers open, so that
 * its reads are noted against a source and its bytes reach the decoder with a DecodeState. Both
 * makeStorageObject() methods let the base class open the object, work out its name, look up its
 * status and return the wrapper. The wrapper and the decoder share that state: read() registers it
 * with the reporter, and ReportingDecoder::decode() then claims it by the address of the bytes, so
 * registration has to come before decoding.
 */
#include "input/SourceStorage.h"

#include "Message.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// The state of a storage object opened as `path` (empty where it is no
// file).
std::shared_ptr<DecodeState> openedState(const std::string &path, const std::string &name,
                                         const trexl::SourceFiles &sources)
{
  std::shared_ptr<DecodeState> state = std::make_shared<DecodeState>();
  state->path = path;
  state->name = name;
  // Fixed when the object is opened: counting that starts later does not change it, and a rewind
  // keeps it.
  state->catalog = !sources.counting();
  return state;
}

// The same storage object read again from its start.
DecodeState freshState(const DecodeState &state)
{
  DecodeState fresh;
  fresh.path = state.path;
  fresh.name = state.name;
  fresh.catalog = state.catalog;
  return fresh;
}

// A storage object whose reads are counted against its source (where it
// is one: `source` may be null), and that registers each read with its
// decoding state; at its end it gives the decoder room for what it held
// back.
class CountedStorageObject : public StorageObject {
public:
  CountedStorageObject(StorageObject *object, trexl::SourceFiles &sources,
                       trexl::SourceFiles::Source *source,
                       const std::shared_ptr<DecodeState> &state, DecodeReporter &reporter)
  : object_(object), sources_(sources), source_(source), state_(state), reporter_(reporter),
    offset_(0)
  {
  }
  ~CountedStorageObject() { delete object_; }
  Boolean read(char *buf, size_t bufSize, Messenger &mgr, size_t &nread) override
  {
    // Returning 0 ends the object for the library, even if the wrapped one still has bytes.
    if (state_->failed || reporter_.runStopped())
      return 0;
    // At the end, room for what the decoder held back.
    if (state_->end >= 0 || !object_->read(buf, bufSize, mgr, nread)) {
      // Once the end is known the wrapped object is not read again. What ended() supplies is not
      // input, so it is neither noted nor added to offset_.
      nread = reporter_.ended(*state_, buf, bufSize);
      if (nread == 0)
        return 0;
    }
    else {
      // The offset passed is where the block starts, so it is advanced afterwards: reads of 4096
      // and 100 bytes are noted at 0 and 4096.
      if (source_)
        sources_.noteRead(*source_, offset_, nread);
      offset_ += nread;
    }
    reporter_.read(state_, buf, nread);
    return 1;
  }
  Boolean rewind(Messenger &mgr) override
  {
    // The state is overwritten in place, not replaced, because a decoder that claimed it holds the
    // same pointer.
    offset_ = 0;
    *state_ = freshState(*state_);
    return object_->rewind(mgr);
  }
  void willNotRewind() override { object_->willNotRewind(); }
  size_t getBlockSize() const override { return object_->getBlockSize(); }
private:
  StorageObject *object_;
  trexl::SourceFiles &sources_;
  trexl::SourceFiles::Source *source_;
  std::shared_ptr<DecodeState> state_;
  DecodeReporter &reporter_;
  // Counts bytes read, while the state's offset counts bytes decoded: after 4096 bytes of which
  // the decoder held back 2, they are 4096 and 4094.
  unsigned long long offset_;
};

} // namespace

SourceFileStorageManager::SourceFileStorageManager(
  const CharsetInfo *filenameCharset, const OutputCodingSystem *filenameCodingSystem,
  Boolean restrictFileReading, trexl::SourceFiles &sources, DecodeReporter &reporter)
: PosixStorageManager("OSFILE", filenameCharset, filenameCodingSystem, 5,
                      restrictFileReading),
  filenameCodingSystem_(filenameCodingSystem), sources_(sources), reporter_(reporter),
  fallback_(0), fallbackCodingSystem_(0)
{
}

void SourceFileStorageManager::setFallback(PosixStorageManager *fallback,
                                           const OutputCodingSystem *codingSystem)
{
  fallback_ = fallback;
  fallbackCodingSystem_ = codingSystem;
}

// Names of files made where they were Latin-1 (a document that is Latin-1
// itself, on a system of its time) have characters of one byte there.
Boolean SourceFileStorageManager::fallbackApplies(const StringC &id) const
{
  if (!fallback_)
    return 0;
  // U+00E9 in a name makes it apply. A pure ASCII name does not, and neither does one with U+20AC,
  // whatever else it holds.
  Boolean nonAscii = 0;
  for (size_t i = 0; i < id.size(); i++) {
    if (id[i] > 0xFF)
      return 0;
    if (id[i] > 0x7F)
      nonAscii = 1;
  }
  return nonAscii;
}

StorageObject *SourceFileStorageManager::makeStorageObject(
  const StringC &id, const StringC &baseId, Boolean search, Boolean mayRewind,
  Messenger &mgr, StringC &foundId)
{
  const OutputCodingSystem *coding = filenameCodingSystem_;
  StorageObject *object;
  if (fallbackApplies(id)) {
    // A first failure stays silent because the fallback may still find the file; only the second
    // attempt reports to the caller.
    NullMessenger quiet;
    object = PosixStorageManager::makeStorageObject(id, baseId, search, mayRewind, quiet,
                                                    foundId);
    if (!object) {
      object = fallback_->makeStorageObject(id, baseId, search, mayRewind, mgr, foundId);
      // The name must be converted as the manager that opened it did: U+00E9 is two bytes in UTF-8
      // but one in Latin-1, and stat() would look for another file.
      coding = fallbackCodingSystem_;
    }
  }
  else
    object = PosixStorageManager::makeStorageObject(id, baseId, search, mayRewind, mgr,
                                                    foundId);
  if (!object)
    return 0;
  String<char> bytes = coding->convertOut(foundId);
  std::string path(bytes.data(), bytes.size());
  // A terminator counted in the converted length would otherwise become part of the recorded name.
  if (!path.empty() && path[path.size() - 1] == '\0')
    path.resize(path.size() - 1);
  std::shared_ptr<DecodeState> state = openedState(path, path, sources_);
  struct stat status;
  // If stat() fails the object is still read, but without a source.
  trexl::SourceFiles::Source *source
    = stat(path.c_str(), &status) == 0 ? &sources_.add(status, path) : 0;
  return new CountedStorageObject(object, sources_, source, state, reporter_);
}

SourceFdStorageManager::SourceFdStorageManager(const CharsetInfo *idCharset,
                                               trexl::SourceFiles &sources,
                                               DecodeReporter &reporter)
: PosixFdStorageManager("OSFD", idCharset), sources_(sources), reporter_(reporter)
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
  std::string name = digits == "0" ? "standard input" : "file descriptor " + digits;
  std::shared_ptr<DecodeState> state = openedState(std::string(), name, sources_);
  struct stat status;
  // The whole identifier must be digits: "3" is looked up, while "3x" yields the digits "3" but
  // gets no source.
  trexl::SourceFiles::Source *source
    = !digits.empty() && digits.size() == id.size() && fstat(atoi(digits.c_str()), &status) == 0
        ? &sources_.add(status, name) : 0;
  return new CountedStorageObject(object, sources_, source, state, reporter_);
}

#ifdef SP_NAMESPACE
}
#endif
