// The storage managers through which the entity manager reads files and
// file descriptors: the library's own, with every object they open
// recorded in the run's sources and every byte read counted there.
//
// Owns nothing but the wrapped objects; records into the SourceFiles it
// is given (not owned). Made by InputFiles with the entity manager; the
// parser calls them.
#ifndef SourceStorage_INCLUDED
#define SourceStorage_INCLUDED 1

#include "config.h"
#include "CodingSystem.h"
#include "PosixStorage.h"
#include "SourceFiles.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Files (OSFILE), found as the library finds them.
class SourceFileStorageManager : public PosixStorageManager {
public:
  SourceFileStorageManager(const CharsetInfo *filenameCharset,
                           const OutputCodingSystem *filenameCodingSystem,
                           Boolean restrictFileReading, trexl::SourceFiles &sources);
  StorageObject *makeStorageObject(const StringC &id, const StringC &baseId,
                                   Boolean search, Boolean mayRewind, Messenger &mgr,
                                   StringC &foundId);
private:
  const OutputCodingSystem *filenameCodingSystem_;
  trexl::SourceFiles &sources_;
};

// File descriptors (OSFD), standard input among them.
class SourceFdStorageManager : public PosixFdStorageManager {
public:
  SourceFdStorageManager(const CharsetInfo *idCharset, trexl::SourceFiles &sources);
  StorageObject *makeStorageObject(const StringC &id, const StringC &baseId,
                                   Boolean search, Boolean mayRewind, Messenger &mgr,
                                   StringC &foundId);
private:
  trexl::SourceFiles &sources_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not SourceStorage_INCLUDED */
