// The header of the file of -t, the lines after its text declaration and
// the line that says trexl wrote it:
//   <!-- DTD: PUBLIC "-//OASIS//DTD DocBook V4.1//EN" SYSTEM "/usr/share/.../docbook.dtd" -->
//   <!-- flags: -x lower -->
//   <!-- fingerprint: 0123456789abcdef; declarations: fedcba9876543210 -->
// which DTD the file holds (the public identifier of the document's
// external subset, and the file read for it), what else shaped its
// conversion, a fingerprint of its sources (DtdFingerprint.h) and a hash
// of the bytes after the header, by which an edit is told.
//
// Pure: a value, its lines and their reading. Used by the DTD file.
#ifndef DtdFileHeader_INCLUDED
#define DtdFileHeader_INCLUDED 1

#include "config.h"
#include "StringC.h"

#include <cstdint>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

struct DtdFileHeader {
  // The header stands within this many bytes of the file's start.
  static const size_t maxSize = 1 << 16;

  // Either may be empty (a DTD without an external subset has neither).
  StringC publicId;
  StringC systemId;
  StringC flags;
  uint64_t fingerprint = 0;
  uint64_t declarations = 0;

  // The header's lines, each ending in a record end (what a comment
  // cannot hold, "--", spaced out).
  StringC text() const;
  // Reads the header at the start of a file's `bytes` (its text in any
  // encoding that writes ASCII as ASCII, or as UTF-16 or UCS-4 does);
  // false when they begin with none.
  static bool read(const std::string &bytes, DtdFileHeader &header);
  // Whether `other` holds the same DTD: by public identifier where either
  // has one, else by the file read.
  bool sameDtd(const DtdFileHeader &other) const;
  bool sameFlags(const DtdFileHeader &other) const;
  // The DTD and the flags as messages name them: the DTD's public
  // identifier, else its file; the flags, or "(none)".
  const StringC &dtdName() const { return publicId.size() > 0 ? publicId : systemId; }
  StringC flagsName() const;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdFileHeader_INCLUDED */
