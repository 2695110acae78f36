// What a run's commit says: why it replaced nothing (each file named), and
// what became of the files edited since the last run, or of the user's.
//
// Owns nothing; says it through the application's messenger. Called by the
// application once the commit is over.
#ifndef CommitReporter_INCLUDED
#define CommitReporter_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "files/PendingFiles.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class CommitReporter {
public:
  // `document`: how messages name the document ("standard output" or the
  // -o file).
  CommitReporter(CmdLineApp &app, const StringC &document) : app_(app), document_(document) {}
  // Why nothing was replaced.
  void failed(const trexl::CommitFailure &failure);
  // What became of edited files; returns whether a conflict is left for
  // the user to merge (the run then fails).
  bool done(const trexl::CommitReport &report);

private:
  void names(const MessageType1 &type, const std::vector<std::string> &files);
  StringC path(const std::string &file) { return app_.convertInput(file.c_str()); }

  CmdLineApp &app_;
  StringC document_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not CommitReporter_INCLUDED */
