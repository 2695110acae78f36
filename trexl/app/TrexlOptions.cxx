// The command line of the application: its options, the -x flags, and the
// checks that a usage error ends the run before anything is read.
#include "app/trexl.h"
#include "app/LongOptions.h"
#include "app/TrexlMessages.h"
#include "input/EncodingNames.h"

#include "MessageArg.h"
#include "InputSource.h"
#include "Owner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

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
    // XML's detection names no encoding to write in.
    if (trexl::isXmlDetection(arg)) {
      message(TrexlMessages::xmlOutputEncoding);
      usageError_ = 1;
      break;
    }
    // Named as the XML declaration must name it.
    outputEncoding_ = trexl::canonicalEncodingName(arg);
    ParserApp::processOption('b', outputEncoding_.c_str());
    if (outputCodingSystem())
      encodingName_ = convertInput(outputEncoding_.c_str());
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
  // A message about no place in a file (a summary, a refusal, a commit's
  // news) names the document, as one about a place names its file: a
  // batch's messages arrive mixed.
  if (document_.size() == 0 || !msg.loc.origin().isNull()) {
    ParserApp::dispatchMessage(msg);
    return;
  }
  StringC program(programName_);
  programName_ += ':';
  programName_ += document_;
  ParserApp::dispatchMessage(msg);
  programName_ = program;
}

// Every long option by its registered name: "--entity_output_location"
// names "entity-output-location", and a unique prefix the option it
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

#ifdef SP_NAMESPACE
}
#endif
