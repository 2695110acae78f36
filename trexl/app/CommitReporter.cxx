/*
 * Turns the outcome of a commit of output files into messages for the user. A failure is reported
 * according to its kind, a finished commit by what was kept, merged, copied or left in conflict.
 * Both go through `path` for file names and `app_` for delivery, and share `names` where each file
 * gets its own message.
 */
#include "app/CommitReporter.h"

#include "files/FileMessages.h"

#include "MessageArg.h"

#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// An empty list gives no message, so callers pass their lists unchecked.
void CommitReporter::names(const MessageType1 &type, const std::vector<std::string> &files)
{
  for (const std::string &file : files)
    app_.message(type, StringMessageArg(path(file)));
}

void CommitReporter::failed(const trexl::CommitFailure &failure)
{
  StringC name(path(failure.file));
  switch (failure.kind) {
  case trexl::CommitFailure::edited:
    names(FileMessages::editedOutputFile, failure.editedFiles);
    names(FileMessages::usersOwnFile, failure.usersFiles);
    names(FileMessages::notRegularFile, failure.notFiles);
    // Only `editedFiles` picks the closing message: one edited and two user files give
    // `editedOutputFilesKept`, two user files alone `usersFilesKept`.
    app_.message(failure.editedFiles.empty() ? FileMessages::usersFilesKept
                                             : FileMessages::editedOutputFilesKept);
    break;
  case trexl::CommitFailure::overwritesSource:
    app_.message(FileMessages::overwritesSource, StringMessageArg(name),
                 StringMessageArg(path(failure.source)));
    break;
  case trexl::CommitFailure::overwritesDocument:
    app_.message(FileMessages::overwritesDocument, StringMessageArg(name),
                 StringMessageArg(document_));
    break;
  case trexl::CommitFailure::systemError:
    // The error number comes from the failure record, since `errno` may have changed by now.
    app_.message(FileMessages::cannotCommitOutputFile, StringMessageArg(name),
                 StringMessageArg(app_.convertInput(strerror(failure.error))));
    break;
  }
}

// True means that conflicts remain, not success; kept, merged and copied files leave the result
// false.
bool CommitReporter::done(const trexl::CommitReport &report)
{
  if (!report.kept.empty()) {
    Vector<StringC> files;
    for (const std::string &file : report.kept)
      files.push_back(path(file));
    app_.message(FileMessages::editedFilesKept, NumberMessageArg(report.kept.size()),
                 StringVectorMessageArg(files));
  }
  names(FileMessages::mergedFile, report.merged);
  for (const trexl::CommitReport::Copy &copy : report.copies)
    app_.message(FileMessages::copyKept, StringMessageArg(path(copy.file)),
                 StringMessageArg(path(copy.copy)));
  // An empty `why` is reported as changes to the same lines.
  for (const trexl::CommitReport::Conflict &conflict : report.conflicts)
    app_.message(FileMessages::conflictFile, StringMessageArg(path(conflict.file)),
                 StringMessageArg(path(conflict.conversion)),
                 StringMessageArg(path(conflict.base)),
                 StringMessageArg(path(conflict.why.empty() ? "the same lines changed"
                                                            : conflict.why)));
  return !report.conflicts.empty();
}

#ifdef SP_NAMESPACE
}
#endif
