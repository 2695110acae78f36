// The parse-only baseline of the benchmark: the same library, the same
// parser options as trexl, every event discarded. "--comments" and
// "--marked-sections" ask the parser for what trexl's -x comment and
// -x cdata ask it for; "--markup" for the markup of the prolog and the
// instance, as -x layout does.
#include "config.h"
#include "ParserApp.h"
#include "ErrorCountEventHandler.h"
#include "Event.h"

#include <cstring>

using namespace OpenSP;

static bool wantComments = false;
static bool wantMarkedSections = false;
static bool wantMarkup = false;

class DiscardHandler : public ErrorCountEventHandler {
public:
  explicit DiscardHandler(CmdLineApp *app) : app_(app) { }
  void message(MessageEvent *event)
  {
    app_->dispatchMessage(event->message());
    ErrorCountEventHandler::message(event);
  }
private:
  CmdLineApp *app_;
};

class BaselineApp : public ParserApp {
public:
  BaselineApp() : ParserApp("unicode") { }
  int processSysid(const StringC &sysid)
  {
    if (wantComments)
      options_.eventsWanted.addCommentDecls();
    if (wantMarkedSections)
      options_.eventsWanted.addMarkedSections();
    if (wantMarkup) {
      options_.eventsWanted.addPrologMarkup();
      options_.eventsWanted.addInstanceMarkup();
    }
    return ParserApp::processSysid(sysid);
  }
  ErrorCountEventHandler *makeEventHandler() { return new DiscardHandler(this); }
};

int main(int argc, char **argv)
{
  int kept = 0;
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "--comments") == 0)
      wantComments = true;
    else if (strcmp(argv[i], "--marked-sections") == 0)
      wantMarkedSections = true;
    else if (strcmp(argv[i], "--markup") == 0)
      wantMarkup = true;
    else
      argv[kept++] = argv[i];
  }
  BaselineApp app;
  return app.run(kept, argv);
}
