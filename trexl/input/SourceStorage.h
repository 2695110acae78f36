// The storage managers through which the entity manager reads files and
// file descriptors: the library's own, with every object they open
// recorded in the run's sources and every byte read counted there, and
// each object's decoding state handed to the decoder that reads it.
//
// Owns nothing but the wrapped objects; records into the SourceFiles and
// the DecodeReporter it is given (not owned). Made by InputFiles with the
// entity manager; the parser calls them.
#ifndef SourceStorage_INCLUDED
#define SourceStorage_INCLUDED 1

#include "config.h"
#include "CodingSystem.h"
#include "input/DecodeReporter.h"
#include "PosixStorage.h"
#include "files/SourceFiles.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Files (OSFILE), found as the library finds them.
// A name that the file name encoding does not find is tried with
// `fallback` (not owned; may be null), whose encoding is
// `fallbackCodingSystem`, when every character of it has one byte there.
class SourceFileStorageManager : public PosixStorageManager {
public:
  SourceFileStorageManager(const CharsetInfo *filenameCharset,
                           const OutputCodingSystem *filenameCodingSystem,
                           Boolean restrictFileReading, trexl::SourceFiles &sources,
                           DecodeReporter &reporter);
  void setFallback(PosixStorageManager *fallback, const OutputCodingSystem *codingSystem);
  StorageObject *makeStorageObject(const StringC &id, const StringC &baseId,
                                   Boolean search, Boolean mayRewind, Messenger &mgr,
                                   StringC &foundId) override;
private:
  Boolean fallbackApplies(const StringC &id) const;
  const OutputCodingSystem *filenameCodingSystem_;
  trexl::SourceFiles &sources_;
  DecodeReporter &reporter_;
  PosixStorageManager *fallback_;
  const OutputCodingSystem *fallbackCodingSystem_;
};

// File descriptors (OSFD), standard input among them.
class SourceFdStorageManager : public PosixFdStorageManager {
public:
  SourceFdStorageManager(const CharsetInfo *idCharset, trexl::SourceFiles &sources,
                         DecodeReporter &reporter);
  StorageObject *makeStorageObject(const StringC &id, const StringC &baseId,
                                   Boolean search, Boolean mayRewind, Messenger &mgr,
                                   StringC &foundId) override;
private:
  trexl::SourceFiles &sources_;
  DecodeReporter &reporter_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not SourceStorage_INCLUDED */
