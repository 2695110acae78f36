// The application: command line, output flags, and the handler it builds.
#ifndef trexl_INCLUDED
#define trexl_INCLUDED 1

#include "config.h"
#include "input/InputEncodings.h"
#include "input/InputFiles.h"
#include "ParserApp.h"
#include "entities/SdataCharTable.h"
#include "files/PendingFiles.h"
#include "text/OutputStreams.h"
#include "convert/XmlOutputEventHandler.h"

#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class TrexlApp : public ParserApp {
public:
  TrexlApp();
  ~TrexlApp();
  // The whole run, as the library's, with the output flags listed after
  // the help.
  int run(int argc, AppChar **argv);
  void processOption(AppChar opt, const AppChar *arg) override;
  // Asks the parser for what the flags need, then parses and converts.
  int processSysid(const StringC &) override;
  ErrorCountEventHandler *makeEventHandler() override;
  // With -v and no document, the versions are all there is to do.
  int processArguments(int argc, AppChar **files) override;
  int init(int argc, AppChar **argv) override;
  // The library's option parsing, with long options named with '-' or
  // '_' alike; what it reports as an error is a usage error.
  int processOptions(int argc, AppChar **argv, int &nextArg) override;
  void dispatchMessage(const Message &message) override;
  // Standard output was closed when the program started (it is /dev/null
  // now): a run that needs it stops.
  void standardOutputClosed() { stdOutClosed_ = 1; }
  // A signal that ends the process removes this run's pending outputs.
  void installSignalCleanup() { trexl::PendingFiles::installSignalCleanup(pending_); }
protected:
  // Parses with the handler that makeEventHandler() made, finishes its
  // output (which can fail: never in its destructor) and deletes it.
  int generateEvents(ErrorCountEventHandler *handler) override;
private:
  void checkDoctypeIds();
  void checkCatalogs();
  void setOutputFlag(const char *arg);
  bool normalizeLongOptions(int argc, AppChar **argv);
  // The -x keywords, their defaults and what each does, from the table.
  void writeFlagTable();
  void parseExpansionBound(const char *arg);
  // What decides the converted DTD besides the DTD, as the header of the
  // file of -t names it.
  std::string dtdFlags();
  void beginOutputSet();
  CheckedOutputByteStream *openDocument();
  int commit(int result);
  StringC documentName();
  XmlOutputEventHandler::Options outputOptions_;
  XmlOutputEventHandler::Setup setup_;
  StringC encodingName_;
  // The document as its messages name it, once the arguments are read.
  StringC document_;
  // -b's name as the registry spells it, which the library is given.
  std::string outputEncoding_;
  std::string documentPath_;
  SdataCharTable sdataChars_;
  // The -s files, in their order.
  std::vector<std::string> sdataFiles_;
  InputEncodings encodings_;
  InputFiles inputs_;
  // What the run writes, until it is complete.
  trexl::PendingFiles pending_;
  trexl::FatalLatch fatal_;
  CheckedOutputByteStream *stdOutBytes_;
  XmlOutputEventHandler *handler_;
  // A wrong option: the run ends with usageExitStatus before anything is
  // read or written.
  Boolean usageError_;
  Boolean inOptions_;
  // The command line as the library parses it (long option names spelled
  // as registered); the options' arguments point into it.
  std::vector<std::string> arguments_;
  std::vector<AppChar *> argv_;
  Boolean versionShown_;
  Boolean flagTableAsked_;
  Boolean helpAsked_;
  Boolean stdOutClosed_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not trexl_INCLUDED */
