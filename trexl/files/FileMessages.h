// The output files' messages: naming, placing, opening and committing them
// (numbers 108, 111, 112, 114, 115, 125, 126, 128, 130, 135 to 138, 140, 141,
// 155, 156, 158 to 167 and 170 of the application module).
#ifndef FileMessages_INCLUDED
#define FileMessages_INCLUDED 1

#include "config.h"
#include "Message.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Serves as a scope only: the members are static, so they are used as FileMessages::name without
// an object. Each has one definition in FileMessages.cxx, whose type must agree with the one here;
// the order of the members does not matter.
struct FileMessages {
  static const MessageType2 cannotOpenOutputFile;
  static const MessageType1 outputIsDirectory;
  static const MessageType1 outputIsLink;
  static const MessageType1 cannotCreateDirectory;
  static const MessageType1 tooManyOutputFiles;
  static const MessageType2 documentNumbered;
  static const MessageType4 numberedForAnotherSource;
  // Covers a file trexl wrote and someone changed; usersOwnFile is for one trexl did not write,
  // and notRegularFile for anything but a regular file.
  static const MessageType1 editedOutputFile;
  static const MessageType0 editedOutputFilesKept;
  static const MessageType1 untrustedManifest;
  static const MessageType1 removingLeadingSlashes;
  static const MessageType1 pathOutsideOutputDirectory;
  static const MessageType2 overwritesDocument;
  static const MessageType2 overwritesSource;
  static const MessageType2 cannotCommitOutputFile;
  static const MessageType1 previousOutputLeft;
  // Takes the same four arguments as numberedForAnotherSource, but here the document holds the
  // name.
  static const MessageType4 numberedForDocument;
  static const MessageType1 lineBreakInSystemId;
  static const MessageType1 usersOwnFile;
  static const MessageType1 notRegularFile;
  static const MessageType0 usersFilesKept;
  static const MessageType2 editedFilesKept;
  static const MessageType1 mergedFile;
  static const MessageType2 copyKept;
  static const MessageType4 conflictFile;
  static const MessageType1 manifestNotFile;
  static const MessageType1 outputIsPipe;
  static const MessageType2 manifestTooLarge;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not FileMessages_INCLUDED */
