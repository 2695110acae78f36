/*
 * Defines the constant message types that report what happens while output files are named, opened
 * and put in place. The digit in a type's name is the number of arguments its text takes, so a
 * MessageType2 fills %1 and %2, in the order in which the caller passes them. Each definition
 * gives the severity, the module, a number that identifies the message within that module, and the
 * text; a new message needs a number not yet taken there. Long texts are split into adjacent
 * literals, which C++ joins without a space, so the space must stand inside one of them.
 */
#include "files/FileMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType2 FileMessages::cannotOpenOutputFile(
  MessageType::error, &appModule, 108, "cannot open output file %1 (%2)");
const MessageType1 FileMessages::outputIsDirectory(
  MessageType::error, &appModule, 140, "output file %1 is a directory: name a file");
const MessageType1 FileMessages::outputIsLink(
  MessageType::error, &appModule, 141,
  "output file %1 is a symbolic link, which trexl never writes through: remove it or name another file");
const MessageType1 FileMessages::cannotCreateDirectory(
  MessageType::warning, &appModule, 111, "cannot create directory %1");
const MessageType2 FileMessages::documentNumbered(
  MessageType::info, &appModule, 170,
  "the document is written to %1: %2 exists, and -x no-overwrite keeps it");
// The 99 mirrors firstNumberedName, which tries NAME and then NAME.1 to NAME.99; the two must
// change together.
const MessageType1 FileMessages::tooManyOutputFiles(
  MessageType::error, &appModule, 112,
  "already wrote 99 versions of %1; will not overwrite");
// %3 is the numbered name the entity gets and %4 the name that was taken, for example "ch1.xml.1"
// and "ch1.xml".
const MessageType4 FileMessages::numberedForAnotherSource(
  MessageType::warning, &appModule, 135,
  "entity %1 (%2) is written to %3: %4 holds another source's entity, whose name leads there too");
const MessageType1 FileMessages::removingLeadingSlashes(
  MessageType::warning, &appModule, 114,
  "removing leading slashes from output filename %1");
const MessageType1 FileMessages::pathOutsideOutputDirectory(
  MessageType::warning, &appModule, 115, "path %1 outside output directory");
const MessageType2 FileMessages::overwritesDocument(
  MessageType::error, &appModule, 126,
  "output file %1 would overwrite the document being written, %2");
const MessageType2 FileMessages::overwritesSource(
  MessageType::error, &appModule, 128,
  "output file %1 would overwrite %2, which this run reads");
const MessageType2 FileMessages::cannotCommitOutputFile(
  MessageType::error, &appModule, 125, "cannot put output file %1 in place (%2)");
const MessageType1 FileMessages::previousOutputLeft(
  MessageType::warning, &appModule, 130,
  "the previous output files could not all be removed; they stay in %1");
// Takes one file, so several changed files need it once each; the hint defined next has no
// argument and speaks for all of them.
const MessageType1 FileMessages::editedOutputFile(
  MessageType::error, &appModule, 136,
  "%1 was changed since trexl wrote it, and is not replaced");
const MessageType0 FileMessages::editedOutputFilesKept(
  MessageType::info, &appModule, 137,
  "no output file was replaced: give -x merge to bring the changes of their sources into the "
  "changed files, or -x overwrite-edited to replace them (a copy of each is kept)");
// Matches Manifest::untrusted: one name such as "../a" or "/a" is enough, since parse fails on it
// and read then drops the whole list.
const MessageType1 FileMessages::untrustedManifest(
  MessageType::warning, &appModule, 138,
  "%1 names files that are not plainly below its directory; it is ignored, and nothing it "
  "names is deleted");
const MessageType4 FileMessages::numberedForDocument(
  MessageType::warning, &appModule, 155,
  "entity %1 (%2) is written to %3: %4 is the document being written");
const MessageType1 FileMessages::lineBreakInSystemId(
  MessageType::error, &appModule, 156,
  "the system identifier of entity %1 holds a line break, which no output file name may hold");
const MessageType1 FileMessages::usersOwnFile(
  MessageType::error, &appModule, 158, "%1 was not written by trexl, and is not replaced");
const MessageType1 FileMessages::notRegularFile(
  MessageType::error, &appModule, 159, "%1 is not a regular file, and is not replaced");
const MessageType0 FileMessages::usersFilesKept(
  MessageType::info, &appModule, 160,
  "no output file was replaced: move those files away, or give -x overwrite-edited to replace "
  "them (a copy of each is kept)");
const MessageType2 FileMessages::editedFilesKept(
  MessageType::info, &appModule, 161,
  "changed files kept as they are, their sources unchanged (%1): %2");
const MessageType1 FileMessages::mergedFile(
  MessageType::info, &appModule, 162,
  "the changes of its source are merged into the changed file %1");
const MessageType2 FileMessages::copyKept(
  MessageType::info, &appModule, 163, "%1 is replaced; the file as it was is kept as %2");
// The arguments follow the fields of CommitReport::Conflict (file, new conversion, base, reason),
// though the text uses %4 before %2 and %3. diff3 takes the common ancestor as its middle file, so
// FILE.base has to stand between the two changed ones.
const MessageType4 FileMessages::conflictFile(
  MessageType::error, &appModule, 164,
  "the changes of the source of %1 conflict with the changes made to it (%4): it is kept as it "
  "is, beside it the new conversion %2 and the last one %3; merge them into it "
  "(diff3 -m FILE FILE.base FILE.new) and run again");
// Matches Manifest::refused, which stops the run, while an untrusted or too large manifest is only
// ignored.
const MessageType1 FileMessages::manifestNotFile(
  MessageType::error, &appModule, 165,
  "%1 is not a regular file: nothing is converted, and no output file is replaced");
const MessageType1 FileMessages::outputIsPipe(
  MessageType::error, &appModule, 166,
  "output file %1 is a pipe or a socket, which trexl does not write into: name a file");
// %2 is a number of MiB, while Manifest::maxBytes counts bytes: 32 << 20 bytes are to be passed as
// 32.
const MessageType2 FileMessages::manifestTooLarge(
  MessageType::warning, &appModule, 167,
  "%1 is larger than a manifest may be (%2 MiB); it is ignored, and nothing it names is "
  "deleted");

#ifdef SP_NAMESPACE
}
#endif
