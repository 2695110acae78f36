#include "app/trexl.h"
#include "files/FileMessages.h"
#include "app/TrexlMessages.h"
#include "app/ParseThread.h"
#include "app/CommitReporter.h"

#include "text/NameSpeller.h"
#include "text/OutputStreams.h"

#include "MessageArg.h"
#include "Owner.h"
#include "InputSource.h"

#include "core/Fatal.h"
#include "files/OutputFiles.h"
#include "files/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Expat's bound: once 8 MiB have been delivered, at most 100 times the input.
static const unsigned long defaultExpansionFactor = 100;
// What one attribute value may expand to: the parser holds it in memory,
// at some 40 bytes a character.
static const unsigned long defaultValueExpansionLimit = 1UL << 20;

// The library's kit, with the names it lacks and all of Unicode; made once
// the library has read its environment (SP_ENCODING, SP_SYSTEM_CHARSET).
int TrexlApp::init(int argc, AppChar **argv)
{
  int result = ParserApp::init(argc, argv);
  codingSystemKit_ = encodings_.makeKit(codingSystemKit_, *this, fatal_);
  // Messages name the program, not the path it was started by.
  if (argc > 0) {
    const char *slash = strrchr(argv[0], '/');
    setProgramName(convertInput(slash ? slash + 1 : argv[0]));
  }
  return result;
}

TrexlApp::TrexlApp()
: ParserApp("unicode"), stdOutBytes_(0), handler_(0), usageError_(0), inOptions_(0),
  versionShown_(0), flagTableAsked_(0), helpAsked_(0),
  stdOutClosed_(0)
{
  outputCodingSystem_ = codingSystemKit_->makeCodingSystem("UTF-8", 0);
  changeOptionRegistration('x', -1);
  registerOption('x', "xml-output-option", TrexlMessages::option, TrexlMessages::xHelp);
  registerOption('d', "entity-output-location", TrexlMessages::directoryArg,
                 TrexlMessages::dHelp);
  registerOption('l', "dtd-location", TrexlMessages::sysidArg, TrexlMessages::lHelp);
  registerOption('p', "doctype-public", TrexlMessages::pubidArg, TrexlMessages::pHelp);
  registerOption('s', "sdata-chars", TrexlMessages::fileArg, TrexlMessages::sHelp);
  registerOption('o', "output", TrexlMessages::fileArg, TrexlMessages::oHelp);
  registerOption('m', "max-expansion", TrexlMessages::factorArg, TrexlMessages::mHelp);
  registerOption('I', "input-encoding", TrexlMessages::encodingArg, TrexlMessages::iHelp);
  registerOption('t', "write-dtd", TrexlMessages::fileArg, TrexlMessages::tHelp);
  registerInfo(TrexlMessages::info1, false);
  registerInfo(TrexlMessages::info2, false);
  registerInfo(TrexlMessages::info3, false);
  setup_.sources = &inputs_.sources();
  setup_.pending = &pending_;
  setup_.fatal = &fatal_;
  setup_.expansionFactor = defaultExpansionFactor;
  setup_.valueExpansionLimit = defaultValueExpansionLimit;
}

TrexlApp::~TrexlApp()
{
  delete stdOutBytes_;
}

int TrexlApp::run(int argc, AppChar **argv)
{
  int result;
  try {
    result = ParserApp::run(argc, argv);
  }
  catch (const trexl::FatalError &) {
    // Its message is out; nothing the run wrote takes a final name.
    pending_.removeAll();
    return trexl::fatalExitStatus;
  }
  if (usageError_)
    return trexl::usageExitStatus;
  if (helpAsked_)
    writeFlagTable();
  return result;
}

int TrexlApp::processArguments(int argc, AppChar **files)
{
  // What messages about no place in a file name from here on: the first
  // file as given, standard input as "-".
  document_ = convertInput(argc == 0 ? "-" : files[0]);
  outputOptions_.settle();
  pending_.setEditFlags(outputOptions_.merge, outputOptions_.overwriteEdited);
  setup_.sdataChars = outputOptions_.sdataAsChars && !outputOptions_.sdataAsPis ? &sdataChars_ : 0;
  setup_.dtdFlags = dtdFlags();
  setup_.parser = &parser_;
  checkDoctypeIds();
  if (outputOptions_.xinclude && outputOptions_.expandExternal)
    message(TrexlMessages::xincludeWithoutPreserving);
  bool dtdInOutput = outputOptions_.elements || setup_.dtdFile || setup_.dtdLoc;
  if (!outputOptions_.defaultAttributes && !dtdInOutput)
    message(TrexlMessages::defaultsNotSupplied);
  if (outputOptions_.layout && !dtdInOutput)
    message(TrexlMessages::layoutWithoutDtd);
  if (!encodings_.check(*this))
    usageError_ = 1;
  // An option that cannot be carried out: nothing is written.
  if (usageError_)
    return trexl::usageExitStatus;
  if (flagTableAsked_) {
    writeFlagTable();
    return 0;
  }
  if (argc == 0 && versionShown_)
    return 0;
  // The document is a source before the parser opens it: -o must not
  // name it. Formal system identifiers are learnt as they are opened.
  for (int i = 0; i < argc; i++)
    if (files[i][0] != '<')
      inputs_.sources().addPath(files[i]);
  entityManager() = inputs_.makeEntityManager(*this, internalCharsetIsDocCharset_, encodings_);
  setup_.filenames = inputs_.filenameCodingSystem();
  checkCatalogs();
  if (usageError_)
    return trexl::usageExitStatus;
  return ParserApp::processArguments(argc, files);
}

int TrexlApp::processSysid(const StringC &sysid)
{
  // Comments outside the DTD come with the prolog's markup only.
  if (outputOptions_.comment) {
    options_.eventsWanted.addCommentDecls();
    options_.eventsWanted.addPrologMarkup();
  }
  // What the parser does not count as data, the prolog's white space
  // among it: asked for only under the flag.
  if (outputOptions_.layout) {
    options_.eventsWanted.addInstanceMarkup();
    options_.eventsWanted.addPrologMarkup();
  }
  // HTML's ID and NAME values as typed, before the parser folded them.
  if (outputOptions_.xhtml)
    options_.eventsWanted.addInstanceMarkup();
  if (outputOptions_.notation)
    options_.warnNotationSystemId = 1;
  if (outputOptions_.cdata)
    options_.eventsWanted.addMarkedSections();
  if (NameSpeller::wantsNotationMarkup(outputOptions_.lower, outputOptions_.preserveCase))
    options_.eventsWanted.addPrologMarkup();
  return commit(ParserApp::processSysid(sysid));
}

int TrexlApp::generateEvents(ErrorCountEventHandler *eceh)
{
  Owner<ErrorCountEventHandler> owner(eceh);
  trexl::ParseThread::run([&]() { parseAll(parser_, *eceh, eceh->cancelPtr()); });
  fatal_.raise();
  unsigned errors = eceh->errorCount();
  if (errorLimit_ != 0 && errors >= errorLimit_)
    message(TrexlMessages::errorLimitReached, NumberMessageArg(errorLimit_));
  // Validity errors in a document read to its end still give its XML; a
  // parse that stopped before replaces nothing.
  if (!handler_->documentEnded()) {
    message(TrexlMessages::documentNotConverted);
    throw trexl::FatalError();
  }
  handler_->finish();
  return errors > 0;
}

// The run went to its end: every output takes its final name.
int TrexlApp::commit(int result)
{
  trexl::CommitFailure failure;
  std::string leftover;
  CommitReporter reporter(*this, documentName());
  // A run that replaces none of its files writes what is left of standard
  // output no more than they.
  if (!pending_.prepare(failure)) {
    reporter.failed(failure);
    return trexl::fatalExitStatus;
  }
  // Standard output is complete only once its last bytes are written.
  stdOutBytes_->close();
  if (!pending_.commit(inputs_.sources(), failure, leftover)) {
    reporter.failed(failure);
    return trexl::fatalExitStatus;
  }
  if (reporter.done(pending_.report()))
    result = trexl::fatalExitStatus;
  if (!leftover.empty())
    message(FileMessages::previousOutputLeft,
            StringMessageArg(convertInput(leftover.c_str())));
  return result;
}

ErrorCountEventHandler *TrexlApp::makeEventHandler()
{
  // The catalogs are read by now; the document and its entities follow.
  inputs_.sources().beginCounting();
  beginOutputSet();
  stdOutBytes_ = openDocument();
  OutputCharStream *os;
  if (encodingName_.size() == 0)
    os = new Utf8OutputCharStream(stdOutBytes_, true);
  else
    os = new RecordOutputCharStream(new EncodeOutputCharStream(stdOutBytes_,
                                                               outputCodingSystem()));
  setup_.documentPath = documentPath_.empty() ? 0 : documentPath_.c_str();
  handler_ = new XmlOutputEventHandler(outputOptions_, setup_, os, encodingName_,
                                       entityManager(), systemCharset(), this);
  return handler_;
}

// In the preserving mode the output directory keeps a manifest, by which
// the next run tells its files from the user's; a document written below
// it makes one set with the entity and side files.
void TrexlApp::beginOutputSet()
{
  if (outputOptions_.expandExternal && outputOptions_.expandInternal)
    return;
  const char *dir = setup_.outputDir && *setup_.outputDir ? setup_.outputDir : ".";
  std::string full = trexl::fullPath(dir), document = trexl::fullPath(documentPath_);
  bool oneSet = !documentPath_.empty() && outputOptions_.overwrite && !full.empty()
                && !document.empty() && document != full && trexl::pathWithin(document, full);
  pending_.beginOutputDirectory(dir, oneSet);
  StringC manifest(convertInput((std::string(dir) + "/" + trexl::Manifest::fileName).c_str()));
  if (pending_.manifestStatus() == trexl::Manifest::untrusted)
    message(FileMessages::untrustedManifest, StringMessageArg(manifest));
  else if (pending_.manifestStatus() == trexl::Manifest::tooLarge)
    message(FileMessages::manifestTooLarge, StringMessageArg(manifest),
            NumberMessageArg(trexl::Manifest::maxBytes >> 20));
  else if (pending_.manifestStatus() == trexl::Manifest::refused) {
    message(FileMessages::manifestNotFile, StringMessageArg(manifest));
    throw trexl::FatalError();
  }
}

// Standard output, or the -o file under a temporary name: our own byte
// stream, since a failed write must end the run with an error, not vanish.
CheckedOutputByteStream *TrexlApp::openDocument()
{
  if (documentPath_.empty()) {
    if (stdOutClosed_) {
      message(TrexlMessages::standardOutputClosed);
      throw trexl::FatalError();
    }
    pending_.setDocument(documentPath_);
    return new CheckedOutputByteStream(1, documentName(), this, false);
  }
  // Its directory is made as -d's is.
  std::vector<std::string> failed;
  pending_.makeOutputDirectories(trexl::dirName(documentPath_), failed);
  for (size_t i = 0; i < failed.size(); i++)
    message(FileMessages::cannotCreateDirectory,
            StringMessageArg(convertInput(failed[i].c_str())));
  const std::string base(documentPath_);
  std::string temp;
  int fd;
  if (!outputOptions_.overwrite) {
    fd = pending_.openNumbered(documentPath_, true, temp);
    if (fd < 0 && errno == EEXIST) {
      message(FileMessages::tooManyOutputFiles, StringMessageArg(convertInput(base.c_str())));
      throw trexl::FatalError();
    }
    if (fd >= 0 && documentPath_ != base)
      message(FileMessages::documentNumbered, StringMessageArg(convertInput(documentPath_.c_str())),
              StringMessageArg(convertInput(base.c_str())));
  }
  else if (const std::string *source = inputs_.sources().find(documentPath_)) {
    message(FileMessages::overwritesSource,
            StringMessageArg(convertInput(documentPath_.c_str())),
            StringMessageArg(convertInput(source->c_str())));
    throw trexl::FatalError();
  }
  else
    fd = pending_.open(documentPath_, false, true, temp);
  StringC name(convertInput(documentPath_.c_str()));
  if (fd < 0)
    OutputFiles::cannotOpen(*this, name, errno);
  pending_.setDocument(documentPath_);
  return new CheckedOutputByteStream(fd, name, this);
}

StringC TrexlApp::documentName()
{
  return convertInput(documentPath_.empty() ? "standard output" : documentPath_.c_str());
}

#ifdef SP_NAMESPACE
}
#endif
