#include "app/trexl.h"
#include "files/FileMessages.h"
#include "app/TrexlMessages.h"
#include "app/ParseThread.h"
#include "app/LongOptions.h"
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
  registerOption('d', "entity_output_location", TrexlMessages::directoryArg,
                 TrexlMessages::dHelp);
  registerOption('l', "dtd_location", TrexlMessages::sysidArg, TrexlMessages::lHelp);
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

void TrexlApp::processOption(AppChar opt, const AppChar *arg)
{
  switch (opt) {
  case 'd':
    setup_.outputDir = arg;
    break;
  case 'l':
    setup_.dtdLoc = arg;
    break;
  case 'p':
    setup_.dtdPubId = arg;
    break;
  case 'o':
    documentPath_ = strcmp(arg, "-") == 0 ? "" : arg;
    break;
  case 'm':
    parseExpansionBound(arg);
    break;
  case 'I':
    encodings_.setName(arg);
    break;
  case 't':
    setup_.dtdFile = arg;
    break;
  case 's': {
    std::string error;
    if (!sdataChars_.addFile(arg, error)) {
      message(TrexlMessages::cannotReadSdataChars, StringMessageArg(convertInput(arg)),
              StringMessageArg(convertInput(error.c_str())));
      usageError_ = 1;
    }
    inputs_.sources().addPath(arg);
    sdataFiles_.push_back(arg);
    break;
  }
  // What the entity manager needs, which the library's own handling sees too.
  case 'c':
    inputs_.addCatalog(arg);
    ParserApp::processOption(opt, arg);
    break;
  case 'D':
    inputs_.addSearchDirectory(arg);
    ParserApp::processOption(opt, arg);
    break;
  case 'R':
    inputs_.restrictReading();
    ParserApp::processOption(opt, arg);
    break;
  case 'x':
    setOutputFlag(arg);
    break;
  case 'h':
    helpAsked_ = 1;
    ParserApp::processOption(opt, arg);
    break;
  case 'v':
    message(TrexlMessages::programVersion, StringMessageArg(convertInput(TREXL_VERSION)));
    ParserApp::processOption(opt, arg);
    versionShown_ = 1;
    break;
  case AppChar(-1):
    ParserApp::processOption('x', arg);
    break;
  case 'b':
    ParserApp::processOption('b', arg);
    if (outputCodingSystem())
      encodingName_ = convertInput(arg);
    else {
      // Rejected: back to the output that a declaration without an
      // encoding stands for.
      encodingName_.resize(0);
      outputCodingSystem_ = codingSystemKit_->makeCodingSystem("UTF-8", 0);
      usageError_ = 1;
    }
    break;
  default:
    ParserApp::processOption(opt, arg);
    break;
  }
}

// The flags that spell names or entities, the -s files, the -i entities
// and the output encoding, where they are not the defaults.
std::string TrexlApp::dtdFlags()
{
  std::string flags;
  auto add = [&](const char *option, const std::string &value) {
    if (!flags.empty())
      flags += ' ';
    flags += option;
    flags += value;
  };
  static const char *const shaping[] = { "lower", "preserve-case", "sdata-as-chars",
                                         "sdata-as-pis" };
  for (const char *keyword : shaping) {
    const OutputFlag *flag = findOutputFlag(keyword);
    if (outputOptions_.*flag->member != flag->on)
      add(flag->on ? "-x no-" : "-x ", keyword);
  }
  for (const std::string &file : sdataFiles_)
    add("-s ", file);
  for (size_t i = 0; i < options_.includes.size(); i++) {
    String<char> name = codingSystem()->convertOut(options_.includes[i]);
    add("-i ", std::string(name.data(), strlen(name.data())));
  }
  if (encodingName_.size() > 0) {
    String<char> name = codingSystem()->convertOut(encodingName_);
    add("-b ", std::string(name.data(), strlen(name.data())));
  }
  return flags;
}

// KEYWORD or no-KEYWORD; "help" lists them all.
void TrexlApp::setOutputFlag(const char *arg)
{
  if (strcmp(arg, "help") == 0) {
    flagTableAsked_ = 1;
    return;
  }
  bool value = strncmp(arg, "no-", 3) != 0;
  const char *keyword = value ? arg : arg + 3;
  if (const OutputFlag *flag = findOutputFlag(keyword)) {
    outputOptions_.*flag->member = value;
    return;
  }
  // A mistyped flag would convert as the user did not mean.
  if (const char *nearest = nearestOutputFlag(keyword))
    message(TrexlMessages::unknownOutputOptionNear, StringMessageArg(convertInput(keyword)),
            StringMessageArg(convertInput(nearest)));
  else
    message(TrexlMessages::unknownOutputOption, StringMessageArg(convertInput(keyword)));
  usageError_ = 1;
}

// FACTOR, or FACTOR,LIMIT: both numbers of times or of characters.
void TrexlApp::parseExpansionBound(const char *arg)
{
  unsigned long numbers[2] = { 0, setup_.valueExpansionLimit };
  const char *p = arg;
  for (int i = 0; i < 2; i++) {
    char *end;
    errno = 0;
    numbers[i] = strtoul(p, &end, 10);
    if (end == p || *p == '-' || *p == '+' || errno != 0 || (*end && (*end != ',' || i == 1))) {
      message(TrexlMessages::badExpansionFactor, StringMessageArg(convertInput(arg)));
      usageError_ = 1;
      return;
    }
    if (!*end)
      break;
    p = end + 1;
  }
  setup_.expansionFactor = numbers[0];
  setup_.valueExpansionLimit = numbers[1];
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

int TrexlApp::processOptions(int argc, AppChar **argv, int &nextArg)
{
  if (!normalizeLongOptions(argc, argv)) {
    usageError_ = 1;
    return trexl::usageExitStatus;
  }
  inOptions_ = 1;
  int result = ParserApp::processOptions(argc, argv_.data(), nextArg);
  inOptions_ = 0;
  if (result != 0)
    usageError_ = 1;
  return result;
}

void TrexlApp::dispatchMessage(const Message &msg)
{
  // The library reports an option it cannot take (-w nosuch, -E abc, -b
  // nosuch) and goes on: that must not convert.
  if (inOptions_ && msg.isError())
    usageError_ = 1;
  ParserApp::dispatchMessage(msg);
}

// Every long option by its registered name: "--entity-output-location"
// names "entity_output_location", and a unique prefix the option it
// begins. False after an ambiguous prefix, which is said.
bool TrexlApp::normalizeLongOptions(int argc, AppChar **argv)
{
  trexl::LongOptions names;
  for (size_t o = 0; o < opts_.size(); o++)
    if (opts_[o].name)
      names.add(opts_[o].name);
  arguments_.assign(argv, argv + argc);
  bool ok = true;
  for (size_t i = 1; i < arguments_.size(); i++) {
    std::string &arg = arguments_[i];
    if (arg == "--")
      break;
    if (arg.compare(0, 2, "--") != 0)
      continue;
    std::vector<std::string> candidates;
    if (names.resolve(arg, candidates) != trexl::LongOptions::ambiguous)
      continue;
    Vector<StringC> list;
    for (const std::string &candidate : candidates)
      list.push_back(convertInput(("--" + candidate).c_str()));
    message(TrexlMessages::ambiguousOption,
            StringMessageArg(convertInput(arg.substr(0, arg.find('=')).c_str())),
            StringVectorMessageArg(list));
    ok = false;
  }
  argv_.clear();
  for (std::string &arg : arguments_)
    argv_.push_back(&arg[0]);
  argv_.push_back(0);
  return ok;
}

void TrexlApp::writeFlagTable()
{
  static const size_t column = 22;
  Owner<OutputCharStream> os(makeStdOut());
  *os << "Output flags: -x KEYWORD switches one on, -x no-KEYWORD off "
         "(the last one given wins).\n";
  for (size_t i = 0; i < outputFlagCount; i++) {
    const OutputFlag &flag = outputFlags[i];
    *os << "  " << flag.keyword;
    for (size_t n = strlen(flag.keyword); n < column; n++)
      *os << " ";
    *os << (flag.on ? "on   " : "off  ") << flag.help << "\n";
  }
}

// XML allows a public identifier only with a system literal, and each
// literal only with the characters it can hold.
void TrexlApp::checkDoctypeIds()
{
  static const char pubidChars[] =
    " \r\nabcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-'()+,./:=?;!*#@$_%";
  if (setup_.dtdPubId && !setup_.dtdLoc) {
    message(TrexlMessages::publicIdWithoutSystemId);
    usageError_ = 1;
  }
  if (setup_.dtdPubId && strspn(setup_.dtdPubId, pubidChars) != strlen(setup_.dtdPubId)) {
    message(TrexlMessages::badPublicId, StringMessageArg(convertInput(setup_.dtdPubId)));
    usageError_ = 1;
  }
  if (setup_.dtdLoc && strchr(setup_.dtdLoc, '"') && strchr(setup_.dtdLoc, '\'')) {
    message(TrexlMessages::badSystemId, StringMessageArg(convertInput(setup_.dtdLoc)));
    usageError_ = 1;
  }
}

// The library looks for the catalogs of -c only once the parse begins,
// when the output is already being written.
void TrexlApp::checkCatalogs()
{
  for (const std::string &catalog : inputs_.catalogs()) {
    Owner<InputSource> in(entityManager()->open(convertInput(catalog.c_str()), systemCharset(),
                                                InputSourceOrigin::make(), 0, *this));
    if (!in || (in->get(*this) == InputSource::eE && in->accessError()))
      usageError_ = 1;
    fatal_.raise();
  }
}

int TrexlApp::processArguments(int argc, AppChar **files)
{
  outputOptions_.settle();
  pending_.setEditFlags(outputOptions_.merge, outputOptions_.overwriteEdited);
  setup_.sdataChars = outputOptions_.sdataAsChars && !outputOptions_.sdataAsPis ? &sdataChars_ : 0;
  setup_.dtdFlags = dtdFlags();
  setup_.parser = &parser_;
  checkDoctypeIds();
  if (outputOptions_.xinclude && outputOptions_.expandExternal)
    message(TrexlMessages::xincludeWithoutPreserving);
  if (!outputOptions_.defaultAttributes && !outputOptions_.elements && !setup_.dtdFile
      && !setup_.dtdLoc)
    message(TrexlMessages::defaultsNotSupplied);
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
  if (outputOptions_.comment)
    options_.eventsWanted.addCommentDecls();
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
