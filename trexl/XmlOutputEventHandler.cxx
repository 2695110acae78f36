/*
 * Turns the events of an SGML parse into an XML document on a main output stream, with
 * declarations for preserved entities in two side files. Event methods take ownership of their
 * event, write through os(), and delete it; plain character data is gathered first and written out
 * before the next markup. When an entity reference is kept, output is diverted on a stack, to an
 * entity file, a discarding stream, a capture string or the internal side file, and popped when
 * the entity closes. Opening and closing therefore have to mirror each other, together with the
 * span stack that tells whether an entity held whole elements. Names, escaping and the document
 * type declaration follow the options fixed at construction.
 */
#include "XmlOutputEventHandler.h"

#include "OutputFile.h"
#include "Paths.h"
#include "Fatal.h"
#include "XmlChars.h"
#include "XmlOutputMessages.h"

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "InputSource.h"
#include "InternalInputSource.h"
#include "Location.h"
#include "Markup.h"
#include "MessageArg.h"
#include "Notation.h"
#include "Owner.h"
#include "ParserApp.h"
#include "SgmlParser.h"
#include "StorageManager.h"
#include "Syntax.h"
#include "Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// The handler writes its own line ends in the main output as RE, while an LF found in document
// data becomes "&#10;" there, so the two must not be mixed up.
static const Char RE = 13;
static const Char LF = 10;

// How much character data is gathered before it is written.
static const size_t pendingTextLimit = 8192;

// Deeper than any real document nests subdocuments; stops a subdocument
// that refers to itself before the stack runs out.
static const unsigned maxSubdocDepth = 64;

// The escaper of every encoding stream: a character that the output
// encoding cannot carry becomes a character reference.
static void escape(OutputCharStream &s, Char c)
{
  // The cast makes the stream print a decimal number and not the character itself: 8364 comes out
  // as "&#8364;".
  s << "&#" << (unsigned long)c << ";";
}

static Boolean isXmlS(Char c)
{
  return c == 9 || c == 10 || c == 13 || c == 32;
}

// The name characters of XML 1.0 (fifth edition): a PI target outside
// them makes the whole output ill-formed.
static Boolean isXmlNameStartChar(Char c)
{
  // ASCII is settled first, which is the common case and keeps the range tests below for the rest.
  if (c < 128)
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // The gaps are deliberate parts of the XML table: 0xD7 and 0xF7 (the multiplication and division
  // signs) and 0x37E are not name characters.
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6)
         || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
         || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
         || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
         || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
         || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

static Boolean isXmlNameChar(Char c)
{
  return isXmlNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9')
         || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether "&" followed by `c` starts a reference in XML.
static bool startsXmlReference(Char c)
{
  // One character decides, with no look for the closing semicolon: "&#" and "&a" count as
  // references, "& " and "&1" do not.
  return c == '#' || isXmlNameStartChar(c);
}

// The name must run to white space or to the end of the data. "foo bar" and "foo" pass; "foo?bar",
// "1foo" and empty data do not.
static Boolean startsWithXmlName(const Char *s, size_t n)
{
  if (n == 0 || !isXmlNameStartChar(s[0]))
    return 0;
  for (size_t i = 1; i < n; i++) {
    if (isXmlS(s[i]))
      return 1;
    if (!isXmlNameChar(s[i]))
      return 0;
  }
  return 1;
}

// Looks for "?>", the pair that would end a processing instruction early in XML. Starting at 1
// keeps s[i - 1] in range and makes empty or one-character data give 0.
static Boolean containsQuestionLt(const Char *s, size_t n)
{
  for (size_t i = 1; i < n; i++)
    if (s[i - 1] == '?' && s[i] == '>')
      return 1;
  return 0;
}

// Folds the 26 ASCII letters and leaves other characters as they are, independent of locale and of
// the document's own case rules.
static Char asciiLower(Char c)
{
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The data of an XML declaration: "xml", in any letter case, alone or
// followed by white space.
static bool isXmlDeclaration(const Char *s, size_t n)
{
  // The length tests come before the indexing they guard. "XML version" matches, while
  // "xml-stylesheet" does not, because its fourth character is a hyphen.
  return n >= 3 && asciiLower(s[0]) == 'x' && asciiLower(s[1]) == 'm'
         && asciiLower(s[2]) == 'l' && (n == 3 || isXmlS(s[3]));
}

static bool equalsAscii(const StringC &s, const char *ascii)
{
  // Equal only when both strings end together: "ltx" against "lt" leaves the loop with i at 2
  // while the size is 3, so the result is false.
  size_t i = 0;
  for (; ascii[i]; i++)
    if (i >= s.size() || s[i] != Char((unsigned char)ascii[i]))
      return false;
  return i == s.size();
}

// Tells which characters the output encoding can carry, for the places
// where the stream's own escaper would be wrong (inside CDATA sections).
class EncodabilityProbe : private Encoder::Handler {
public:
  // The probe registers itself as the encoder's handler for unencodable characters, and what the
  // encoder writes goes to a null stream. The answer comes from whether the handler was called.
  explicit EncodabilityProbe(const OutputCodingSystem *codingSystem)
  : encoder_(codingSystem->makeEncoder()), failed_(false)
  {
    encoder_->setUnencodableHandler(this);
    memset(cache_, 0, sizeof(cache_));
  }
  bool encodable(Char c)
  {
    // A cache entry is 0 while unknown, 1 for encodable and -1 for not, so a nonzero entry settles
    // the question without running the encoder.
    if (c < 256 && cache_[c])
      return cache_[c] > 0;
    // The handler only ever sets this flag, so it has to be cleared before each trial or one
    // failure would stick to later characters.
    failed_ = false;
    const Char tem = c;
    encoder_->output(&tem, 1, &sink_);
    if (c < 256)
      cache_[c] = failed_ ? -1 : 1;
    return !failed_;
  }
private:
  void handleUnencodable(Char, OutputByteStream *) { failed_ = true; }
  Owner<Encoder> encoder_;
  NullOutputByteStream sink_;
  bool failed_;
  signed char cache_[256];
};

XmlOutputEventHandler::Options::Options()
: nlInTag(0), id(0), notation(0), ndata(0), comment(0), cdata(0), lower(0),
  piEscape(0), empty(0), attlist(0), reportEnts(0), reportIS(0), expExt(0),
  expInt(0), intDecl(0), extDecl(0), sdataAsPi(0), preserveCase(0),
  overwrite(0), writeOutsideOutDir(0)
{
}

// Takes over `os`, which the destructor deletes, but keeps plain pointers to outputDir and dtdLoc,
// so those strings must outlive the handler. stdOut_ remembers the main stream while os_ moves
// between targets; fastOs_ is os_ seen as a UTF-8 stream, or null when it is another kind.
XmlOutputEventHandler::XmlOutputEventHandler(
  const Options &options, OutputCharStream *os, const StringC &encodingName,
  const char *outputDir, const char *dtdLoc,
  const Ptr<ExtendEntityManager> &entityManager,
  const CharsetInfo &systemCharset, CmdLineApp *app)
: ErrorCountEventHandler(0), app_(app), entityManager_(entityManager),
  systemCharset_(&systemCharset), os_(os), extEnts_(0), intEnts_(0),
  extEntFile_(0), intEntFile_(0), outputDir_(outputDir), dtdLoc_(dtdLoc),
  inDtd_(0), useCdata_(0), inCdata_(0), nCdataEndMatched_(0),
  options_(options), namecaseGeneral_(0), stdOut_(os),
  fastOs_(dynamic_cast<Utf8OutputCharStream *>(os)),
  encodingName_(encodingName), probe_(0), elementDepth_(0),
  subdocDepth_(0), eventLoc_(0), omittedCharReported_(0), dtdHintGiven_(0)
{
  os_->setEscaper(escape);
  // Without -b the output is UTF-8, which carries every character.
  if (encodingName_.size() > 0 && app_->outputCodingSystem())
    probe_ = new EncodabilityProbe(app_->outputCodingSystem());
  *os_ << "<?xml version=\"1.0\"";
  if (encodingName_.size() > 0)
    *os_ << " encoding=\"" << encodingName_ << "\"";
  *os_ << "?>";
  os_->put(RE);
  // Has to be settled before the side files are made, since their paths are built from it. A null
  // or empty directory means the current one.
  if (!outputDir_ || !*outputDir_)
    outputDir_ = ".";
  // A side file exists only when references of its kind are kept. With expansion its stream stays
  // null, so nothing may be declared through it.
  if (!options_.expExt)
    extEnts_ = createSideFile("extEntities.dtf", extEntFile_);
  if (!options_.expInt)
    intEnts_ = createSideFile("intEntities.dtf", intEntFile_);
  // With internal entities expanded there is no side file to point to, so the document type
  // declaration must not refer to one; the same holds for external entities below.
  if (options_.expInt)
    options_.intDecl = 0;
  if (options_.expExt)
    options_.extDecl = 0;
}

XmlOutputEventHandler::~XmlOutputEventHandler()
{
  // Called for its effect: text still gathered is written to the current target before the stack
  // is unwound.
  os();
  // A parse cut short can leave preserved entities open.
  while (!outputStack_.empty())
    delete popOutput();
  // Byte streams go after the character streams that wrote into them, because a character stream
  // may still hold buffered output. The same order is kept for the side files below.
  while (!outputFileStack_.empty())
    delete outputFileStack_.get();
  // The unwinding above has made os_ the main stream again, so this last line end and the deletion
  // apply to it.
  os().put(RE);
  delete os_;
  delete extEnts_;
  delete extEntFile_;
  delete intEnts_;
  delete intEntFile_;
  delete probe_;
}

// Hands back two objects that the caller must delete, the stream and, through `file`, the byte
// stream beneath it, in that order.
OutputCharStream *XmlOutputEventHandler::createSideFile(const char *name,
                                                        OutputByteStream *&file)
{
  std::string path(outputDir_);
  path += '/';
  path += name;
  maybeCreateDirectories(trexl::dirName(path));
  file = openOutputFile(path);
  OutputCharStream *s = makeStream(file);
  // An XML text declaration, as an external entity may carry: it needs the encoding but no
  // version. UTF-8 is XML's default and goes without one.
  if (encodingName_.size() > 0)
    *s << "<?xml encoding=\"" << encodingName_ << "\"?>\n";
  *s << "<!-- This file automatically generated by trexl -->\n";
  s->flush();
  return s;
}

OutputByteStream *XmlOutputEventHandler::openOutputFile(std::string &path)
{
  // Never through a link planted at the name; without overwriting, the
  // numbered name is claimed by the open itself, so that two runs cannot
  // both take it.
  const std::string base(path);
  int fd;
  for (;;) {
    // The search starts again from the base name on each round. `path` is also a result: the
    // caller learns from it which numbered name was taken.
    if (!options_.overwrite) {
      path = base;
      uniqueFilename(path);
    }
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC
                | (options_.overwrite ? O_TRUNC : O_EXCL);
    fd = open(path.c_str(), flags, 0666);
    // EEXIST means that someone took the name between uniqueFilename() and open(), so another is
    // tried. Other errors end the loop with a negative fd and are fatal below.
    if (fd >= 0 || options_.overwrite || errno != EEXIST)
      break;
  }
  StringC name(pathToStringC(path));
  if (fd < 0)
    fatal(XmlOutputMessages::cannotOpenOutputFile, name);
  return new CheckedOutputByteStream(fd, name, app_);
}

// The returned stream does not delete `bytes`; whoever makes the pair deletes the stream first and
// the byte stream after it. Only the encoding stream needs the escaper, as UTF-8 can carry every
// character.
OutputCharStream *XmlOutputEventHandler::makeStream(OutputByteStream *bytes)
{
  if (encodingName_.size() == 0)
    return new Utf8OutputCharStream(bytes, false);
  OutputCharStream *s = new EncodeOutputCharStream(bytes, app_->outputCodingSystem());
  s->setEscaper(escape);
  return s;
}

StringC XmlOutputEventHandler::pathToStringC(const std::string &path)
{
  return app_->codingSystem()->convertIn(path.c_str());
}

// Callers count on this not returning: openExternalEntity() dereferences the system identifier
// right after its check, and openOutputFile() goes on to use the descriptor.
void XmlOutputEventHandler::fatal(const MessageType1 &msg, const StringC &arg)
{
  app_->message(msg, StringMessageArg(arg));
  trexl::fatalExit();
}

void XmlOutputEventHandler::fatal(const MessageType1 &msg, const StringC &arg,
                                  const Location &loc)
{
  app_->setNextLocation(loc);
  fatal(msg, arg);
}

// Gathered text belongs to the old target and is flushed before os_ moves; otherwise it would
// appear in the new one. fastOs_ must change together with os_, since the writing methods choose
// between them.
void XmlOutputEventHandler::setOutput(OutputCharStream *target)
{
  if (pendingText_.size() > 0)
    flushPendingText();
  os_ = target;
  fastOs_ = dynamic_cast<Utf8OutputCharStream *>(target);
}

// Saves the present target, so diversions nest; each call needs one popOutput().
void XmlOutputEventHandler::pushOutput(OutputCharStream *target)
{
  outputStack_.insert(os_);
  setOutput(target);
}

OutputCharStream *XmlOutputEventHandler::popOutput()
{
  // os() first brings gathered text into the target, and the flush empties the target's own
  // buffer. The caller gets the detached stream and decides whether to delete it.
  OutputCharStream *target = &os();
  target->flush();
  setOutput(outputStack_.get());
  return target;
}

// For text that needs no more escaping. The zero mask selects no characters, which is why the
// count returned by writeOrdinary() can be ignored.
void XmlOutputEventHandler::writeRun(const Char *s, size_t n)
{
  if (fastOs_)
    fastOs_->writeOrdinary(s, n, 0);
  else
    os_->write(s, n);
}

// Starts an entry in "intEntities.dtf" when `name` is met for the first
// time and XML does not predefine it; the entry is written through os().
Boolean XmlOutputEventHandler::beginSideDeclaration(const StringC &name)
{
  // A result of 1 means the output is now diverted and endSideDeclaration() must follow; after 0
  // it must not. Calling this requires that internal entities are not expanded, as intEnts_ is
  // null otherwise.
  if (!checkFirstSeen(name) || isPredefinedName(name))
    return 0;
  pushOutput(intEnts_);
  return 1;
}

void XmlOutputEventHandler::endSideDeclaration()
{
  // The returned stream is not deleted, because intEnts_ stays in use until the destructor.
  popOutput();
}

Boolean XmlOutputEventHandler::isPredefinedName(const StringC &name)
{
  return equalsAscii(name, "lt") || equalsAscii(name, "gt")
         || equalsAscii(name, "amp") || equalsAscii(name, "apos")
         || equalsAscii(name, "quot");
}

// Asking also records: a second call with the same name gives 0. Internal and external entities
// share this one table.
Boolean XmlOutputEventHandler::checkFirstSeen(const StringC &name)
{
  if (entTable_.lookup(name))
    return 0;
  entTable_.insert(new Named(name));
  return 1;
}

void XmlOutputEventHandler::message(MessageEvent *event)
{
  app_->dispatchMessage(event->message());
  // The usual first sign of a missing catalog; what follows it is a flood
  // of undefined elements.
  static const char dtdNotFound[] = "cannot generate system identifier for public text";
  const MessageType *type = event->message().type;
  // The texts are compared by prefix, without the terminating zero, after checks that the message
  // has a type, comes from the parser library and has a text.
  if (!dtdHintGiven_ && type && type->module() == &libModule && type->text()
      && strncmp(type->text(), dtdNotFound, sizeof(dtdNotFound) - 1) == 0) {
    dtdHintGiven_ = 1;
    app_->message(XmlOutputMessages::dtdNotFoundHint);
  }
  // The base class gets the event last, after everything needed from it has been read; this call
  // keeps the error count.
  ErrorCountEventHandler::message(event);
}

void XmlOutputEventHandler::sgmlDecl(SgmlDeclEvent *event)
{
  const Syntax &syntax = event->instanceSyntax();
  if (syntax.namecaseGeneral()) {
    namecaseGeneral_ = 1;
    // The parser delivers general names with the document's case substitution applied. The inverse
    // table leads back, for example from "P" to "p" where the syntax folds to upper case.
    syntax.generalSubstTable()->inverseTable(lowerSubst_);
  }
  delete event;
}

void XmlOutputEventHandler::startDtd(StartDtdEvent *event)
{
  // While this is set, comments are dropped and inputs opened or closed by the declarations cause
  // no diversion.
  inDtd_ = 1;
  delete event;
}

void XmlOutputEventHandler::endDtd(EndDtdEvent *event)
{
  inDtd_ = 0;
  delete event;
}

// Text.

// The hot path of the whole program: one call per word of the document.
void XmlOutputEventHandler::data(DataEvent *event)
{
  const Entity *entity;
  // `entity` is assigned only when internal entities are kept. Data from such an entity becomes a
  // reference; other data is written as a CDATA section or gathered as plain text.
  if (!options_.expInt && (entity = event->entity()) != 0)
    outputCdataEntityReference(*event, *entity);
  else if (useCdata_) {
    eventLoc_ = &event->location();
    outputCdata(event->data(), event->dataLength());
  }
  else {
    // The location is copied because the event is deleted below while its text waits. A message
    // about the gathered text therefore points to where the text began.
    if (pendingText_.size() == 0)
      pendingLoc_ = event->location();
    pendingText_.append(event->data(), event->dataLength());
    // Tested after appending, so the buffer can pass the limit by the length of one event: 8190
    // characters plus 10 are written as 8200.
    if (pendingText_.size() >= pendingTextLimit)
      flushPendingText();
  }
  delete event;
}

// The text of an internal CDATA entity, kept as a reference: declared once.
void XmlOutputEventHandler::outputCdataEntityReference(const DataEvent &event,
                                                       const Entity &entity)
{
  eventLoc_ = &event.location();
  const StringC &name = entity.name();
  // The reference goes to the current target before the side declaration diverts output.
  // Predefined names such as "lt" are referenced but not declared.
  os() << "&" << name << ";";
  if (beginSideDeclaration(name)) {
    os() << "<!ENTITY " << name << " \"";
    outputData(event.data(), event.dataLength(), 1, 0);
    os() << "\">";
    os().put(RE);
    endSideDeclaration();
  }
}

void XmlOutputEventHandler::flushPendingText()
{
  // Swapped out first: writing it goes through os() again.
  pendingText_.swap(flushingText_);
  eventLoc_ = &pendingLoc_;
  outputData(flushingText_.data(), flushingText_.size(), 0, 0);
  // Must be empty before the next swap, or text already written would come back as pending text.
  flushingText_.resize(0);
}

void XmlOutputEventHandler::outputData(const Char *s, size_t n, Boolean inLit,
                                       Boolean inSuperLit)
{
  // Chooses what to escape by the place. In a literal, quotes and white space are added, since XML
  // would turn a raw tab or line end in an attribute value into a space. An entity value in the
  // side file also needs "%" escaped, which would start a parameter entity reference, and
  // apostrophes when they delimit it.
  unsigned mask = escMarkup | escInvalid;
  if (inLit)
    mask |= escQuot | escWhite;
  else if (os_ == stdOut_)
    mask |= escLf;
  if (inSuperLit)
    mask |= escApos;
  if (os_ == intEnts_)
    mask |= escPercent;
  outputEscaped(s, n, mask);
}

// Text written as it stands, but for characters XML cannot hold.
void XmlOutputEventHandler::outputRaw(const Char *s, size_t n)
{
  // Used for comments and unescaped processing instructions, where "&" and "<" are plain text and
  // a reference would not be recognized.
  outputEscaped(s, n, escInvalid);
}

// Writes whole runs of ordinary characters at a time; only the characters
// that `mask` selects are looked at one by one.
void XmlOutputEventHandler::outputEscaped(const Char *s, size_t n, unsigned mask)
{
  // Gathered text goes out first, because the loop writes to the stream directly and would
  // otherwise overtake it.
  os();
  const Char *end = s + n;
  for (const Char *p = s; p < end; p++) {
    // For "a<b" with markup escaped, the run "a" is written and p stops at "<", which
    // outputSpecial() writes as "&lt;". The loop's p++ steps past it and the run "b" follows.
    p += fastOs_ ? fastOs_->writeOrdinary(p, end - p, mask)
                 : writeOrdinary(p, end - p, mask);
    if (p < end)
      outputSpecial(p, end, mask);
  }
}

// The counterpart of the fast stream's own method for other streams: writes the leading ordinary
// run and returns its length, 0 when the first character needs treatment.
size_t XmlOutputEventHandler::writeOrdinary(const Char *s, size_t n, unsigned mask)
{
  size_t k = 0;
  while (k < n && isOrdinary(s[k], mask))
    k++;
  if (k > 0)
    os_->write(s, k);
  return k;
}

// The character at `p`, which `mask` asks to escape or leave out.
void XmlOutputEventHandler::outputSpecial(const Char *p, const Char *end, unsigned mask)
{
  switch (*p) {
  case '&':
    // With escMarkup every "&" is escaped. Without it, as in entity values, "&lt;" keeps its
    // ampersand and the one in "a & b" becomes "&amp;". The end test protects the look at p[1].
    if ((mask & escMarkup) || p + 1 == end || !startsXmlReference(p[1]))
      os() << "&amp;";
    else
      os().put(*p);
    break;
  case '<':
    os() << "&lt;";
    break;
  case '>':
    os() << "&gt;";
    break;
  case '"':
    os() << "&quot;";
    break;
  case '\'':
    // Either form keeps the apostrophe from ending a literal. The numeric one is for entity
    // values, where XML resolves character references when the declaration is read.
    os() << ((mask & escApos) ? "&apos;" : "&#39;");
    break;
  case '%':
  case 9:
  case 10:
  case 13:
    outputCharRef(*p);
    break;
  default:
    // What gets here is left out of the output, not replaced.
    noteOmittedChar(*p);
    break;
  }
}

void XmlOutputEventHandler::outputCharRef(Char c)
{
  escape(os(), c);
}

void XmlOutputEventHandler::noteOmittedChar(Char c)
{
  // One message stands for the whole run; further characters are left out silently.
  if (omittedCharReported_)
    return;
  omittedCharReported_ = 1;
  if (eventLoc_)
    app_->setNextLocation(*eventLoc_);
  app_->message(XmlOutputMessages::charNotAllowed, NumberMessageArg(c));
}

Boolean XmlOutputEventHandler::encodable(Char c)
{
  // The encoder is asked only about characters from 128 up, and only when there is a probe.
  // Without one the output is UTF-8.
  return c < 128 || !probe_ || probe_->encodable(c);
}

void XmlOutputEventHandler::outputCdata(const Char *s, size_t n)
{
  os();
  // The section is opened by the first data and stays open across data events, so an element
  // without data gets no empty section.
  if (!inCdata_) {
    os() << "<![CDATA[";
    inCdata_ = 1;
  }
  const Char *end = s + n;
  // `run` marks the start of what is accepted but not yet written; it moves on when something has
  // to be put between.
  const Char *run = s;
  for (const Char *p = s; p < end; p++) {
    Char c = *p;
    if (c == ']') {
      // Counts the "]" just before the current position, in a field because "]]>" can be split
      // over two data events. Capping at 2 lets "]]]>" match as well.
      if (nCdataEndMatched_ < 2)
        nCdataEndMatched_++;
      continue;
    }
    if (c == '>') {
      // "]]>" may not stand in a section, so the section is divided within it: the output is
      // "]]]]><![CDATA[>", with the ">" opening the next run.
      if (nCdataEndMatched_ == 2) {
        writeRun(run, p - run);
        os() << "]]><![CDATA[";
        run = p;
      }
      nCdataEndMatched_ = 0;
      continue;
    }
    nCdataEndMatched_ = 0;
    // A character reference means nothing inside a section: write it
    // between two sections.
    bool invalid = isNonXmlChar(c);
    // "a", a line feed and "b" in the main output become "<![CDATA[a]]>&#10;<![CDATA[b".
    bool needsRef = !invalid && ((c == LF && os_ == stdOut_) || !encodable(c));
    if (!invalid && !needsRef)
      continue;
    writeRun(run, p - run);
    run = p + 1;
    if (invalid)
      noteOmittedChar(c);
    else {
      os() << "]]>";
      outputCharRef(c);
      os() << "<![CDATA[";
    }
  }
  if (end > run)
    writeRun(run, end - run);
}

// Besides closing the open section this ends CDATA mode. Places that close a section only in
// passing leave useCdata_ set, so that later data opens a new one.
void XmlOutputEventHandler::closeCdataSection()
{
  useCdata_ = 0;
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
}

// Elements and attributes.

const StringC &XmlOutputEventHandler::generalName(const StringC &name,
                                                  StringC &buf)
{
  // The result refers either to `name` itself or to `buf`, so it holds only until `buf` is filled
  // again. nameBuf_ is shared by many callers and should not back two results at once.
  if (!options_.lower || !namecaseGeneral_ || name.size() == 0)
    return name;
  size_t i = 0;
  // Finds the first character that would change; a name already in its final form is returned
  // without a copy.
  for (; i < name.size(); i++)
    if (lowerSubst_[name[i]] != name[i])
      break;
  if (i == name.size())
    return name;
  buf = name;
  for (; i < buf.size(); i++)
    buf[i] = lowerSubst_[buf[i]];
  return buf;
}

// A name that the parser made up for an undeclared element or attribute
// has no original spelling; it keeps its delivered one.
const StringC &XmlOutputEventHandler::elementName(const ElementType *type,
                                                  const StringC &name)
{
  // The original spelling takes precedence over lowercasing when both options are on.
  if (options_.preserveCase && type && type->origName().size() > 0)
    return type->origName();
  return generalName(name, nameBuf_);
}

Boolean XmlOutputEventHandler::equalsIgnoreCase(const StringC &str1,
                                                const StringC &str2)
{
  if (str1.size() != str2.size())
    return 0;
  // Both sides go through the same table, so "CENTER" equals "center" when the document's case
  // rules treat them alike.
  for (size_t i = 0; i < str1.size(); i++)
    if (lowerSubst_[str1[i]] != lowerSubst_[str2[i]])
      return 0;
  return 1;
}

static ElementDefinition::DeclaredContent declaredContent(const ElementType *type)
{
  // An element type that is missing or undefined counts as `any`, and so is written neither as
  // CDATA nor as an empty element.
  const ElementDefinition *def = type ? type->definition() : 0;
  return def ? def->declaredContent() : ElementDefinition::any;
}

void XmlOutputEventHandler::startElement(StartElementEvent *event)
{
  eventLoc_ = &event->location();
  // A tag inside a section would be read as text, so the section ends here. useCdata_ stays as it
  // is.
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  elementDepth_++;
  os() << "<" << elementName(event->elementType(), event->name());
  const AttributeList &attributes = event->attributes();
  for (size_t i = 0; i < attributes.size(); i++)
    outputAttribute(attributes, i);
  // Line breaks inside a tag are not part of the document's data, so this option can shorten lines
  // without changing content.
  if (options_.nlInTag)
    os().put(RE);
  ElementDefinition::DeclaredContent content = declaredContent(event->elementType());
  // Only the mode is set; outputCdata() writes the section's opening when data arrives.
  if (options_.cdata && content == ElementDefinition::cdata) {
    useCdata_ = 1;
    os() << ">";
  }
  else if (options_.empty && content == ElementDefinition::empty)
    os() << "/>";
  else
    os() << ">";
  delete event;
}

void XmlOutputEventHandler::endElement(EndElementEvent *event)
{
  // Comes before the end tag, which would otherwise land inside the section.
  closeCdataSection();
  noteElementEnd();
  // Has to be the same test as in startElement(), where such an element was already closed with
  // "/>".
  if (!(options_.empty
        && declaredContent(event->elementType()) == ElementDefinition::empty))
    os() << "</" << elementName(event->elementType(), event->name()) << ">";
  delete event;
}

// Keeps the balance of the innermost preserved entity: an end tag below
// the depth at which it began means its text is not whole elements.
void XmlOutputEventHandler::noteElementEnd()
{
  // The guard keeps the depth from going below zero. For an entity begun at depth 3, the text
  // "</b><b>" ends at depth 3 again, but minDepth has become 2 and shows the imbalance.
  if (elementDepth_ > 0)
    elementDepth_--;
  if (!spans_.empty() && elementDepth_ < spans_.back().minDepth)
    spans_.back().minDepth = elementDepth_;
}

void XmlOutputEventHandler::beginSpan(StrOutputCharStream *capture)
{
  // Both depths start at the current one; noteElementEnd() lowers only the minimum. `capture` is
  // null for external entities, whose output goes to a stream of its own.
  EntitySpan span = { capture, elementDepth_, elementDepth_ };
  spans_.push_back(span);
}

// Whether the innermost preserved entity, now closing, held whole
// elements: no end tag of an element opened before it, none left open.
Boolean XmlOutputEventHandler::endSpan()
{
  EntitySpan span = spans_.back();
  spans_.pop_back();
  // Only the innermost span is updated while open, so its low point is passed to the enclosing
  // one. If the inner entity closes an element opened outside both, the outer is unbalanced as
  // well.
  if (!spans_.empty() && span.minDepth < spans_.back().minDepth)
    spans_.back().minDepth = span.minDepth;
  return span.minDepth >= span.baseDepth && elementDepth_ == span.baseDepth;
}

void XmlOutputEventHandler::outputAttribute(const AttributeList &attributes,
                                            size_t i)
{
  const AttributeValue *value = attributes.value(i);
  // An absent or implied value writes nothing, not even the separating space.
  if (!value)
    return;
  const Text *text;
  const StringC *string;
  AttributeValue::Type type = value->info(text, string);
  if (type == AttributeValue::implied)
    return;
  if (options_.nlInTag)
    os().put(RE);
  else
    os() << " ";
  const AttributeDefinition *def = attributes.def()->def(i);
  if (options_.preserveCase && def->origName().size() > 0)
    os() << def->origName();
  else
    os() << generalName(attributes.name(i), nameBuf_);
  os() << "=\"";
  // CDATA values are walked item by item so that SDATA entities can be treated apart from text.
  // Entity names, further down, keep their delivered spelling, which is also how their
  // declarations write them.
  if (type == AttributeValue::cdata) {
    TextIter iter(*text);
    TextItem::Type itemType;
    const Char *p;
    size_t length;
    const Location *loc;
    while (iter.next(itemType, p, length, loc)) {
      switch (itemType) {
      case TextItem::data:
      case TextItem::cdata:
        outputData(p, length, 1, 0);
        break;
      case TextItem::sdata:
        outputSdataInAttribute(p, length, *loc);
        break;
      default:
        break;
      }
    }
  }
  else if (def->isEntity())
    os() << *string;
  else if (!options_.preserveCase)
    os() << generalName(*string, nameBuf_);
  else {
    // Values from a group of names can regain the spelling used in the declaration, matched
    // without regard to case: a delivered "CENTER" is written as "center" if the group said so.
    const Vector<StringC> *tokens = def->getOrigTokens();
    if (!tokens)
      os() << *string;
    else {
      // No original spelling to match (the library keeps none for
      // NOTATION groups): the value is written as without preserve-case.
      Boolean matched = 0;
      for (size_t t = 0; t < tokens->size(); t++)
        if (equalsIgnoreCase((*tokens)[t], *string)) {
          os() << (*tokens)[t];
          matched = 1;
        }
      if (!matched)
        os() << generalName(*string, nameBuf_);
    }
  }
  os() << "\"";
}

void XmlOutputEventHandler::outputSdataInAttribute(const Char *p, size_t length,
                                                   const Location &loc)
{
  // An attribute's text does not name the entity directly, so it is found through the origin of
  // the text's location. Without one, the replacement text is written as ordinary data.
  const Origin *origin = loc.origin().pointer();
  const EntityOrigin *entityOrigin = origin ? origin->asEntityOrigin() : 0;
  const Entity *entity = entityOrigin ? entityOrigin->entity() : 0;
  if (!entity) {
    outputData(p, length, 1, 0);
    return;
  }
  const StringC &name = entity->name();
  if (options_.expInt) {
    // The instruction is text of the value here, so its markup is escaped.
    if (options_.sdataAsPi)
      os() << "&lt;?sdataEntity " << name << " &quot;";
    outputData(p, length, 1, 0);
    if (options_.sdataAsPi)
      os() << "&quot; ?&gt;";
    return;
  }
  os() << "&" << name << ";";
  if (!beginSideDeclaration(name))
    return;
  if (options_.sdataAsPi) {
    os() << "<!ENTITY " << name << "  '<?sdataEntity " << name << " \"";
    // The entity value is delimited by apostrophes and the instruction's text by double quotes, so
    // both are escaped. An entity `x` with text "[x]" gives: <!ENTITY x  '<?sdataEntity x "[x]"
    // ?>'>.
    outputData(p, length, 1, 1);
    os() << "\" ?>'>";
    os().put(RE);
  }
  else {
    os() << "<!ENTITY " << name << " \"";
    outputData(p, length, 1, 0);
    os() << "\"> <!-- originally sdata entity -->\n";
  }
  endSideDeclaration();
}

// Processing instructions, comments, marked sections.

void XmlOutputEventHandler::pi(PiEvent *event)
{
  eventLoc_ = &event->location();
  const Char *s = event->data();
  size_t n = event->dataLength();
  // An XML declaration in the source is dropped, because the constructor has already written one
  // at the only place XML allows it.
  if (isXmlDeclaration(s, n))
    ;
  else if (!startsWithXmlName(s, n)) {
    app_->setNextLocation(event->location());
    app_->message(XmlOutputMessages::piNoName);
  }
  else if (options_.piEscape) {
    os() << "<?";
    // Escaping turns ">" into "&gt;", so "?>" cannot arise here. That is why this branch stands
    // before the test for it.
    outputData(s, n, 0, 0);
    os() << "?>";
  }
  else if (containsQuestionLt(s, n)) {
    app_->setNextLocation(event->location());
    app_->message(XmlOutputMessages::piQuestionLt);
  }
  else {
    os() << "<?";
    outputRaw(s, n);
    os() << "?>";
  }
  delete event;
}

void XmlOutputEventHandler::commentDecl(CommentDeclEvent *event)
{
  if (inDtd_ || !options_.comment) {
    delete event;
    return;
  }
  eventLoc_ = &event->location();
  // The comments of one SGML declaration are joined into a single XML comment, opened at the first
  // one found; a declaration without comments writes nothing.
  Boolean started = 0;
  Char last = 0;
  for (MarkupIter iter(event->markup()); iter.valid(); iter.advance()) {
    if (iter.type() != Markup::comment)
      continue;
    if (!started) {
      os() << "<!--";
      started = 1;
    }
    // XML allows no "--" inside a comment: where two hyphens would meet
    // (across joined comments, or with a comment delimiter other than
    // "--"), a space goes between them.
    const Char *p = iter.charsPointer();
    const Char *end = p + iter.charsLength();
    const Char *run = p;
    // `last` lives outside the outer loop, so it also covers the seam between two comments. In
    // "a--b" the second hyphen writes the run "a-" and a space, then starts a new run, giving "a-
    // -b".
    for (; p < end; last = *p++) {
      if (*p == '-' && last == '-') {
        outputRaw(run, p - run);
        os() << " ";
        run = p;
      }
    }
    outputRaw(run, end - run);
  }
  if (started) {
    // A final hyphen would run into the delimiter and form "--->", which XML forbids.
    if (last == '-')
      os() << " ";
    os() << "-->";
  }
  delete event;
}

void XmlOutputEventHandler::markedSectionStart(MarkedSectionStartEvent *event)
{
  // Sets the mode only; an empty marked section therefore leaves no trace in the output.
  if (options_.cdata && event->status() == MarkedSectionEvent::cdata)
    useCdata_ = 1;
  delete event;
}

void XmlOutputEventHandler::markedSectionEnd(MarkedSectionEndEvent *event)
{
  if (event->status() == MarkedSectionEvent::cdata)
    closeCdataSection();
  delete event;
}

// Entity references.

void XmlOutputEventHandler::sdataEntity(SdataEntityEvent *event)
{
  eventLoc_ = &event->location();
  const StringC &name = event->entity()->name();
  const Char *text = event->data();
  size_t length = event->dataLength();
  if (options_.expInt) {
    if (options_.sdataAsPi)
      os() << "<?sdataEntity " << name << " ";
    // In content the text is escaped as data; with sdataAsPi it stands inside a real instruction,
    // unlike in an attribute value, where the instruction's markup is itself escaped.
    outputData(text, length, 0, 0);
    if (options_.sdataAsPi)
      os() << " ?>";
  }
  else {
    os() << "&" << name << ";";
    if (beginSideDeclaration(name)) {
      if (options_.sdataAsPi) {
        os() << "<!ENTITY " << name << "  '<?sdataEntity " << name << " ";
        // No quotes surround the text in this form, so the literal flag is off, but apostrophes
        // are escaped because they delimit the entity value.
        outputData(text, length, 0, 1);
        os() << " ?>'>";
        os().put(RE);
      }
      else {
        os() << "<!ENTITY " << name << " \"";
        outputData(text, length, 1, 0);
        os() << "\"> <!-- originally sdata entity -->\n";
      }
      endSideDeclaration();
    }
  }
  delete event;
}

void XmlOutputEventHandler::externalDataEntity(ExternalDataEntityEvent *event)
{
  // XML has no reference in content to an entity that is not parsed, so conversion stops here.
  fatal(XmlOutputMessages::externalDataEntityReference, event->entity()->name(),
        event->location());
}

void XmlOutputEventHandler::subdocEntity(SubdocEntityEvent *event)
{
  const SubdocEntity *entity = event->entity();
  if (options_.expExt) {
    // subdocDepth_ counts the parsers now running inside one another: 64 levels are accepted and
    // the next one is fatal.
    if (subdocDepth_ >= maxSubdocDepth)
      fatal(XmlOutputMessages::subdocNestingTooDeep, entity->name(),
            event->location());
    SgmlParser::Params params;
    params.subdocInheritActiveLinkTypes = 1;
    params.subdocReferenced = 1;
    params.origin = event->entityOrigin()->copy();
    // The cast is unchecked, so expanding subdocuments requires that app_ really is a ParserApp.
    params.parent = &static_cast<ParserApp *>(app_)->parser();
    params.sysid = entity->externalId().effectiveSystemId();
    params.entityType = SgmlParser::Params::subdoc;
    SgmlParser parser(params);
    // The nested prolog must not write a second document type declaration.
    subdocDepth_++;
    // The nested parser reports to this same handler, so the subdocument's elements flow into the
    // current output in place of the reference.
    parser.parseAll(*this);
    subdocDepth_--;
  }
  else
    os() << "&" << entity->name() << ";";
  delete event;
}

void XmlOutputEventHandler::entityDefaulted(EntityDefaultedEvent *event)
{
  if (options_.reportEnts) {
    const ExternalEntity *entity = event->entity().asExternalEntity();
    if (entity && entity->systemIdPointer())
      os() << "<?entityResolved " << *entity->systemIdPointer() << " ?>";
  }
  delete event;
}

// Input sources: where preserved entities are diverted.

static void findEntity(InputSource *in, const EntityDecl *&decl, const Entity *&entity)
{
  // Both results are null when the source has no origin or the origin belongs to no entity;
  // callers then divert nothing.
  const Origin *origin = in->currentLocation().origin().pointer();
  decl = origin ? origin->entityDecl() : 0;
  entity = origin ? origin->entity() : 0;
}

static void outputIdOrNull(OutputCharStream &os, const StringC *id)
{
  if (id)
    os << *id;
  else
    os << "NULL";
}

void XmlOutputEventHandler::inputOpened(InputSource *in)
{
  if (inDtd_)
    return;
  const EntityDecl *decl;
  const Entity *entity;
  findEntity(in, decl, entity);
  if (!decl || !entity) {
    if (options_.reportIS)
      os() << "<?inputOpened effectiveSystemID=\"NULL\" "
              "systemID=\"NULL\" publicID=\"NULL\" ?>";
    return;
  }
  const ExternalEntity *external = entity->asExternalEntity();
  if (external) {
    // Written before the diversion, so the report lands beside the reference and not in the
    // entity's file. inputClosed() reports after the output is restored for the same reason.
    if (options_.reportIS) {
      os() << "<?inputOpened effectiveSystemID=\"";
      outputIdOrNull(os(), decl->effectiveSystemIdPointer());
      os() << "\" systemID=\"";
      outputIdOrNull(os(), decl->systemIdPointer());
      os() << "\" publicID=\"";
      outputIdOrNull(os(), decl->publicIdPointer());
      os() << "\" ?>";
    }
    // Recorded even when external entities are expanded, although the result matters only when
    // they are kept.
    Boolean firstSeen = checkFirstSeen(entity->name());
    if (!options_.expExt)
      openExternalEntity(*external, firstSeen);
  }
  else if (entity->asInternalEntity()) {
    if (!options_.expInt)
      openInternalEntity();
  }
  else
    fatal(XmlOutputMessages::unexpectedEntityType, entity->name());
}

// Its conditions must match those of inputOpened(), or the stacks for outputs, files and spans
// would lose step.
void XmlOutputEventHandler::inputClosed(InputSource *in)
{
  if (inDtd_)
    return;
  const EntityDecl *decl;
  const Entity *entity;
  findEntity(in, decl, entity);
  if (!decl || !entity) {
    if (options_.reportIS)
      os() << "<?inputClosed ?>";
    return;
  }
  const ExternalEntity *external = entity->asExternalEntity();
  const InternalEntity *internal = entity->asInternalEntity();
  if (external) {
    if (!options_.expExt)
      closeExternalEntity(*entity);
    if (options_.reportIS)
      os() << "<?inputClosed ?>";
  }
  else if (internal) {
    if (!options_.expInt)
      closeInternalEntity(*internal, in);
  }
  else
    fatal(XmlOutputMessages::unexpectedEntityType, entity->name());
}

void XmlOutputEventHandler::openExternalEntity(const ExternalEntity &entity,
                                               Boolean firstSeen)
{
  // Has to precede the diversion, since the reference belongs to the text that contains it.
  os() << "&" << entity.name() << ";";
  const StringC *systemId = entity.systemIdPointer();
  if (!systemId)
    fatal(XmlOutputMessages::missingSystemId, entity.name());
  // Whatever the branch, one span, one flag, one byte stream and one output are pushed;
  // closeExternalEntity() removes one of each.
  beginSpan(0);
  entityFilesOpen_.push_back(firstSeen);
  if (firstSeen)
    openEntityFile(entity, *systemId);
  else {
    // Met before: its file was written at the first reference.
    OutputByteStream *discard = new NullOutputByteStream;
    outputFileStack_.insert(discard);
    pushOutput(makeStream(discard));
  }
}

void XmlOutputEventHandler::openEntityFile(const ExternalEntity &entity,
                                           const StringC &systemId)
{
  String<char> converted = app_->outputCodingSystem()->convertOut(systemId);
  std::string original(converted.data(), converted.size());
  // The converted name can end in a zero byte, which would otherwise become part of the path.
  if (!original.empty() && original[original.size() - 1] == '\0')
    original.resize(original.size() - 1);
  // A scheme or drive prefix is dropped silently, leading slashes with a
  // warning: the file always goes below the output directory.
  size_t start = original.find(':');
  if (start != std::string::npos)
    start++;
  else {
    start = 0;
    if (!original.empty() && original[0] == '/')
      app_->message(XmlOutputMessages::removingLeadingSlashes,
                    StringMessageArg(systemId));
  }
  while (start < original.size() && original[start] == '/')
    start++;
  std::string filePath(outputDir_);
  filePath += '/';
  filePath.append(original, start, std::string::npos);
  std::string dirs = trexl::dirName(filePath);
  // Checked before directories are created, so that a refused path leaves nothing behind. With
  // writeOutsideOutDir the message is given and the work goes on.
  if (!placeEntityFile(dirs)) {
    app_->message(XmlOutputMessages::pathOutsideOutputDirectory,
                  StringMessageArg(systemId));
    if (!options_.writeOutsideOutDir)
      trexl::fatalExit();
  }
  maybeCreateDirectories(dirs);
  convertSuffix(filePath);
  // The declaration names the unnumbered path, relative to the side file
  // that holds it (XML resolves it from there); a double quote in it
  // would end the system literal.
  StringC filePathStrC(pathToStringC(filePath));
  // Cutting the directory and its slash from "out/a/b.xml" leaves "a/b.xml", declared as
  // "./a/b.xml".
  StringC declPath(pathToStringC("./" + filePath.substr(strlen(outputDir_) + 1)));
  *extEnts_ << "<!ENTITY " << entity.name() << " SYSTEM \"";
  for (size_t i = 0; i < declPath.size(); i++) {
    if (declPath[i] == '"')
      *extEnts_ << "%22";
    else
      extEnts_->put(declPath[i]);
  }
  *extEnts_ << "\">\n";
  extEnts_->flush();
  if (options_.overwrite) {
    // Two identifiers that lead to one file: the second would destroy the
    // first one's output.
    for (size_t i = 0; i < filesCreated_.size(); i++) {
      if (filesCreated_[i] != filePathStrC)
        continue;
      // Entities that share one system identifier may write the file again. "a.sgm" and "a.sgml"
      // both lead to "a.xml" from different sources, and that is fatal.
      Boolean sameOriginal = 0;
      for (size_t j = 0; j < originalFilePaths_.size(); j++)
        if (originalFilePaths_[j] == systemId)
          sameOriginal = 1;
      if (!sameOriginal)
        fatal(XmlOutputMessages::alreadyWroteOutputFile, filePathStrC);
    }
  }
  // May change filePath to a numbered name, so the list of created files is filled only
  // afterwards.
  OutputByteStream *file = openOutputFile(filePath);
  filesCreated_.push_back(pathToStringC(filePath));
  originalFilePaths_.push_back(systemId);
  outputFileStack_.insert(file);
  pushOutput(makeStream(file));
  if (encodingName_.size() > 0)
    os() << "<?xml encoding=\"" << encodingName_ << "\"?>";
}

// Whether a file in `dirs` stays inside the output directory, first by
// the text of the paths, then by where the existing directories on the
// way really lead (a planted link must not lead out).
Boolean XmlOutputEventHandler::placeEntityFile(const std::string &dirs)
{
  std::string realDirs = trexl::fullPath(dirs);
  std::string realOutputDir = trexl::fullPath(outputDir_);
  // An empty path from either step counts as outside, so a location that cannot be determined is
  // refused.
  if (realDirs.empty() || realOutputDir.empty()
      || !trexl::pathWithin(realDirs, realOutputDir))
    return 0;
  std::string linkedDirs = trexl::realLocation(realDirs);
  std::string linkedOutputDir = trexl::realLocation(realOutputDir);
  return !linkedDirs.empty() && !linkedOutputDir.empty()
         && trexl::pathWithin(linkedDirs, linkedOutputDir);
}

void XmlOutputEventHandler::closeExternalEntity(const Entity &entity)
{
  // A reference to text that is not whole elements cannot stand in XML;
  // said once, at the entity's own file.
  if (!endSpan() && entityFilesOpen_.back())
    conversionError(XmlOutputMessages::entityNotBalanced, entity.name(),
                    entity.defLocation());
  entityFilesOpen_.pop_back();
  // endSpan() stands first in the condition above because it must run in both cases to remove the
  // span. Here the stream is flushed and deleted before the byte stream it writes to.
  delete popOutput();
  delete outputFileStack_.get();
}

// Reports a fault of the output itself and counts it as an error of the
// run, so that the exit status is not success.
void XmlOutputEventHandler::conversionError(const MessageType1 &type,
                                            const StringC &arg, const Location &loc)
{
  // There is no event behind this message, so message() never sees it and the count is updated by
  // hand. The argument is copied because the temporary ends with its statement.
  Message msg(1);
  msg.type = &type;
  msg.loc = loc;
  msg.args[0] = StringMessageArg(arg).copy();
  app_->initMessage(msg);
  app_->dispatchMessage(msg);
  noteMessage(msg);
}

// The events of a preserved internal entity are captured, so that what
// its text converts to can be declared as an XML entity.
void XmlOutputEventHandler::openInternalEntity()
{
  // A section cannot reach across two outputs, so it ends in the outer one. useCdata_ remains set
  // and data inside the entity opens its own section.
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  StrOutputCharStream *capture = new StrOutputCharStream;
  beginSpan(capture);
  pushOutput(capture);
}

void XmlOutputEventHandler::closeInternalEntity(const InternalEntity &entity,
                                                InputSource *in)
{
  if (inCdata_) {
    os() << "]]>";
    inCdata_ = 0;
    nCdataEndMatched_ = 0;
  }
  StringC text;
  // Text has to reach the capture before it is extracted, and the extraction must precede
  // endSpan(), which removes the span holding the pointer. popOutput() then yields the capture
  // itself for deletion.
  os().flush();
  spans_.back().capture->extractString(text);
  Boolean balanced = endSpan();
  delete popOutput();
  const StringC &name = entity.name();
  if (text.size() == 0) {
    // Nothing was delivered: the entity sits in an attribute value literal
    // (which holds its text expanded) or is empty.
    InternalInputSource *internal = in->asInternalInputSource();
    if (internal && internal->contents())
      declareInternalEntity(name, *internal->contents());
  }
  else if (balanced) {
    os() << "&" << name << ";";
    declareInternalEntity(name, text);
  }
  else
    outputCaptured(text);
}

// Writes captured XML text in place of a reference.
void XmlOutputEventHandler::outputCaptured(const StringC &text)
{
  // The captured text was escaped as it was written, except for line feeds, which outputData()
  // leaves alone outside the main output. Inside another capture they still wait; on the way to
  // the main output they become references.
  if (os_ != stdOut_) {
    os() << text;
    return;
  }
  outputEscaped(text.data(), text.size(), escLf);
}

void XmlOutputEventHandler::declareInternalEntity(const StringC &name,
                                                  const StringC &text)
{
  // The first text met for a name is the one declared; later ones are ignored.
  if (!beginSideDeclaration(name))
    return;
  char quote = getQuoteMark(&text);
  os() << "<!ENTITY " << name << " " << quote;
  outputEntityLiteral(text, quote);
  os() << quote << " >\n";
  endSideDeclaration();
}

// An entity value keeps its references; what would end the literal, start
// a parameter entity, or stand as a bare "&" is written as a reference.
void XmlOutputEventHandler::outputEntityLiteral(const StringC &text, char quote)
{
  // "<" and ">" are left alone, because the text is finished markup. With apostrophes as
  // delimiters, <a x="1">it's</a> is declared as '<a x="1">it&#39;s</a>'.
  unsigned mask = escInvalid | escPercent | escBareAmp;
  if (quote == '\'')
    mask |= escAposRef;
  outputEscaped(text.data(), text.size(), mask);
}

char XmlOutputEventHandler::getQuoteMark(const StringC *contents)
{
  // Captured attributes bring double quotes with them, so one such quote is enough to switch the
  // delimiter to an apostrophe.
  for (size_t i = 0; i < contents->size(); i++)
    if ((*contents)[i] == '"')
      return '\'';
  return '"';
}

// Output file naming.

void XmlOutputEventHandler::convertSuffix(std::string &name)
{
  // "a.sgm" becomes "a.xml", "a.xml" stays, "a" becomes "a.xml" and "a.ent" becomes "a.ent.xml".
  // The comparison is case-sensitive.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    name += ".xml";
    return;
  }
  std::string suffix(name, dot);
  if (suffix == ".sgm" || suffix == ".sgml")
    name.replace(dot, std::string::npos, ".xml");
  else if (suffix != ".xml")
    name += ".xml";
}

int XmlOutputEventHandler::maybeCreateDirectories(const std::string &path)
{
  // Parents are created first by recursion, which stops at the root or at the first component of a
  // relative path. A failure is only reported; callers ignore the result and the following open is
  // what ends the run.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash != 0)
    maybeCreateDirectories(path.substr(0, slash));
  if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
    return 0;
  app_->message(XmlOutputMessages::cannotCreateDirectory,
                StringMessageArg(pathToStringC(path)));
  return -1;
}

void XmlOutputEventHandler::uniqueFilename(std::string &filePath)
{
  const std::string baseFilePath(filePath);
  struct stat status;
  // lstat() also counts a link without a target as taken. The name itself is tried first, then
  // ".1" to ".99"; if ".99" exists too, the run ends.
  for (int num = 1; lstat(filePath.c_str(), &status) == 0; num++) {
    if (num > 99)
      fatal(XmlOutputMessages::tooManyOutputFiles, pathToStringC(baseFilePath));
    filePath = baseFilePath + "." + std::to_string(num);
  }
}

// System identifiers as URLs.

int XmlOutputEventHandler::fsiToUrl(const StringC &fsi, StringC &url)
{
  // Returns 1 with the URL in `url`, 0 when the object cannot be located or read now, and -1 when
  // the identifier has no form as a single URL. outputExternalId() treats the three differently.
  ParsedSystemId parsedBuf;
  if (!entityManager_->parseSystemId(fsi, *systemCharset_, 0, 0, *app_, parsedBuf))
    return 0;
  // An identifier made of several storage objects cannot be expressed as one URL.
  if (parsedBuf.size() != 1)
    return -1;
  if (strcmp(parsedBuf[0].storageManager->type(), "URL") == 0) {
    // Taken over as written, but a double quote would end the literal.
    const StringC &specId = parsedBuf[0].specId;
    for (size_t i = 0; i < specId.size(); i++) {
      if (specId[i] == '"') {
        static const Char quoteEscape[] = { '%', '2', '2' };
        url.append(quoteEscape, 3);
      }
      else
        url += specId[i];
    }
    return 1;
  }
  // Only to learn where the object is: a notation's program or a data
  // file still to come is no error of the document, so the entity
  // manager's complaints about it are not passed on.
  NullMessenger quiet;
  Owner<InputSource> in(entityManager_->open(fsi, *systemCharset_,
                                             InputSourceOrigin::make(), 0, quiet));
  if (!in)
    return 0;
  // Reading one character forces the access, so a file that cannot be read shows up as an end of
  // entity with an access error.
  Xchar c = in->get(quiet);
  StorageObjectLocation soLoc;
  if (c == InputSource::eE && in->accessError()) {
    // An unreadable object is still named by its own identifier, unless that is relative to a
    // base, in which case the full name is not known.
    if (parsedBuf[0].baseId.size() > 0)
      return 0;
    soLoc.storageObjectSpec = &parsedBuf[0];
    soLoc.actualStorageId = parsedBuf[0].specId;
  }
  else {
    const Origin *origin = in->currentLocation().origin().pointer();
    if (!origin)
      return -1;
    const InputSourceOrigin *inputSourceOrigin = origin->asInputSourceOrigin();
    if (!inputSourceOrigin)
      return -1;
    const ExternalInfo *info = inputSourceOrigin->externalInfo();
    const ParsedSystemId *parsed = ExtendEntityManager::externalInfoParsedSystemId(info);
    if (!parsed || parsed->size() != 1)
      return -1;
    if (!ExtendEntityManager::externalize(info, 0, soLoc))
      return -1;
  }
  // Only plain operating system files have a name that can be turned into a URL path.
  if (strcmp(soLoc.storageObjectSpec->storageManager->type(), "OSFILE") != 0)
    return -1;
  return filenameToUrl(soLoc.actualStorageId, url);
}

int XmlOutputEventHandler::filenameToUrl(const StringC &filename, StringC &url)
{
  static const char safe[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$-_.+!*'(),";
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < filename.size(); i++) {
    Char c = filename[i];
    // Zero is excluded because strchr() would find the string's own terminator. Characters above
    // 127 stay as they are, so two hexadecimal digits suffice below: a space becomes "%20", "%"
    // becomes "%25" and a double quote "%22".
    if (c == '/' || c > 127 || (c != 0 && strchr(safe, char(c))))
      url += c;
    else {
      url += Char('%');
      url += Char(hex[(c >> 4) & 0xF]);
      url += Char(hex[c & 0xF]);
    }
  }
  return 1;
}

// The document type declaration.

void XmlOutputEventHandler::endProlog(EndPrologEvent *event)
{
  // XML allows one declaration, before the root: a subdocument's prolog
  // writes none.
  if (subdocDepth_ > 0) {
    delete event;
    return;
  }
  const Dtd &dtd = event->dtd();
  // Each part below starts the declaration on demand, so a document type declaration appears only
  // when it has something to hold.
  Boolean doctypeStarted = 0;
  if (options_.extDecl || options_.intDecl)
    maybeStartDoctype(doctypeStarted, dtd);
  if (options_.notation) {
    Dtd::ConstNotationIter iter(dtd.notationIter());
    for (ConstPtr<Notation> notation = iter.next(); !notation.isNull();
         notation = iter.next()) {
      maybeStartDoctype(doctypeStarted, dtd);
      os() << "<!NOTATION " << generalName(notation->name(), nameBuf_);
      outputExternalId(*notation);
      os() << ">";
      os().put(RE);
      if (notation->attributeDefTemp()) {
        app_->setNextLocation(notation->defLocation());
        app_->message(XmlOutputMessages::notationAttributes,
                      StringMessageArg(notation->name()));
      }
    }
  }
  if (options_.ndata) {
    Dtd::ConstEntityIter iter(dtd.generalEntityIter());
    for (ConstPtr<Entity> entity = iter.next(); !entity.isNull();
         entity = iter.next()) {
      const ExternalDataEntity *dataEntity = entity->asExternalDataEntity();
      if (!dataEntity)
        continue;
      maybeStartDoctype(doctypeStarted, dtd);
      os() << "<!ENTITY " << entity->name();
      outputExternalId(*entity);
      // XML knows external data entities only as NDATA, so other kinds draw a message and are
      // declared that way all the same.
      if (entity->dataType() != EntityDecl::ndata) {
        app_->setNextLocation(entity->defLocation());
        app_->message(XmlOutputMessages::externalDataNdata,
                      StringMessageArg(entity->name()));
      }
      os() << " NDATA " << generalName(dataEntity->notation()->name(), nameBuf_) << ">";
      os().put(RE);
    }
  }
  if (options_.id || options_.attlist) {
    Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
    for (const ElementType *type = iter.next(); type; type = iter.next()) {
      const AttributeDefinitionList *defs = type->attributeDefTemp();
      if (!defs)
        continue;
      // The full attribute list already includes the ID, so the short form with the ID alone is an
      // alternative to it, not an addition.
      if (options_.attlist) {
        maybeStartDoctype(doctypeStarted, dtd);
        outputAttlist(*type, *defs);
      }
      else if (defs->idIndex() != size_t(-1)) {
        maybeStartDoctype(doctypeStarted, dtd);
        os() << "<!ATTLIST " << generalName(type->name(), nameBuf_) << " "
             << generalName(defs->def(defs->idIndex())->name(), nameBuf_)
             << " ID #IMPLIED>";
        os().put(RE);
      }
    }
  }
  // Closes the "[" written by maybeStartDoctype().
  if (doctypeStarted) {
    os() << "]>";
    os().put(RE);
  }
  delete event;
}

static void outputTokenGroup(OutputCharStream &os, const Vector<StringC> &values)
{
  // Writes, for the values a and b, " (a|b) #IMPLIED".
  os << " (";
  for (size_t i = 0; i < values.size(); i++) {
    if (i > 0)
      os << "|";
    os << values[i];
  }
  os << ") #IMPLIED";
}

void XmlOutputEventHandler::outputAttlist(const ElementType &type,
                                          const AttributeDefinitionList &defs)
{
  os() << "<!ATTLIST ";
  if (options_.preserveCase && type.origName().size() > 0)
    os() << type.origName();
  else
    os() << generalName(type.name(), nameBuf_);
  for (size_t i = 0; i < defs.size(); i++) {
    const AttributeDefinition *def = defs.def(i);
    os().put(RE);
    if (options_.preserveCase && def->origName().size() > 0)
      os() << def->origName();
    else
      os() << generalName(def->name(), nameBuf_);
    AttributeDefinitionDesc desc;
    def->getDesc(desc);
    // The library keeps no original spelling of NOTATION groups.
    const Vector<StringC> &values
      = options_.preserveCase && desc.origAllowedValues.size() > 0
          ? desc.origAllowedValues : desc.allowedValues;
    // Types that XML lacks are widened: names, numbers and number tokens become NMTOKEN, and their
    // lists NMTOKENS. Each attribute is declared #IMPLIED, whatever default the source gave.
    switch (desc.declaredValue) {
    case AttributeDefinitionDesc::cdata:
      os() << " CDATA #IMPLIED";
      break;
    case AttributeDefinitionDesc::name:
    case AttributeDefinitionDesc::number:
    case AttributeDefinitionDesc::nmtoken:
    case AttributeDefinitionDesc::nutoken:
      os() << " NMTOKEN #IMPLIED";
      break;
    case AttributeDefinitionDesc::names:
    case AttributeDefinitionDesc::numbers:
    case AttributeDefinitionDesc::nmtokens:
    case AttributeDefinitionDesc::nutokens:
      os() << " NMTOKENS #IMPLIED";
      break;
    case AttributeDefinitionDesc::entity:
      os() << " ENTITY #IMPLIED";
      break;
    case AttributeDefinitionDesc::entities:
      os() << " ENTITIES #IMPLIED";
      break;
    case AttributeDefinitionDesc::idref:
      os() << " IDREF #IMPLIED";
      break;
    case AttributeDefinitionDesc::idrefs:
      os() << " IDREFS #IMPLIED";
      break;
    case AttributeDefinitionDesc::id:
      os() << " ID #IMPLIED";
      break;
    case AttributeDefinitionDesc::notation:
      os() << " NOTATION";
      outputTokenGroup(os(), values);
      break;
    case AttributeDefinitionDesc::nameTokenGroup:
      outputTokenGroup(os(), values);
      break;
    }
  }
  os() << ">";
  os().put(RE);
}

void XmlOutputEventHandler::maybeStartDoctype(Boolean &doctypeStarted,
                                              const Dtd &dtd)
{
  // The flag belongs to the caller, so repeated calls within one prolog write the opening once.
  if (doctypeStarted)
    return;
  doctypeStarted = 1;
  const StringC &name = dtd.documentElementType()->name();
  os() << "<!DOCTYPE ";
  if (options_.lower) {
    for (size_t i = 0; i < name.size(); i++)
      os().put(lowerSubst_[name[i]]);
  }
  else
    os() << name;
  if (dtdLoc_) {
    os() << " SYSTEM \"";
    // The cast to unsigned char keeps bytes above 127 from turning into huge values where char is
    // signed.
    for (const char *p = dtdLoc_; *p; p++)
      os().put(Char((unsigned char)*p));
    os() << "\"";
  }
  os() << " [";
  os().put(RE);
  StringC outputDir(app_->codingSystem()->convertIn(outputDir_));
  // The parameter entity is declared and referenced at once, which brings the side file's
  // declarations into the internal subset. The constructor has cleared this option if that file
  // does not exist.
  if (options_.extDecl) {
    os() << "<!ENTITY % external-entities SYSTEM \"" << outputDir
         << "/extEntities.dtf\">";
    os().put(RE);
    os() << "%external-entities;";
    os().put(RE);
  }
  if (options_.intDecl) {
    os() << "<!ENTITY % internal-entities SYSTEM \"" << outputDir
         << "/intEntities.dtf\">";
    os().put(RE);
    os() << "%internal-entities;";
    os().put(RE);
  }
}

void XmlOutputEventHandler::outputExternalId(const EntityDecl &decl)
{
  const StringC *pubIdP = decl.publicIdPointer();
  const StringC *declaredP = decl.systemIdPointer();
  // The library gives a notation no effective identifier.
  const StringC *sysIdP = decl.effectiveSystemIdPointer();
  if (!sysIdP)
    sysIdP = declaredP;
  if (pubIdP) {
    os() << " PUBLIC \"" << *pubIdP << "\"";
    // XML lets a notation have a public identifier alone. An entity needs a system literal after
    // it, so for entities one is written even if it stays empty.
    if (decl.declType() == EntityDecl::notation && !sysIdP)
      return;
    os() << " \"";
  }
  else
    os() << " SYSTEM \"";
  if (sysIdP) {
    StringC url;
    switch (fsiToUrl(*sysIdP, url)) {
    case 1:
      os() << url;
      break;
    case 0:
      // Not found or not readable now (a program, a file still to come):
      // the identifier as declared is the best literal there is.
      url.resize(0);
      filenameToUrl(declaredP ? *declaredP : *sysIdP, url);
      os() << url;
      break;
    default:
      // The literal is left empty with a message, and the quote below still closes it.
      app_->setNextLocation(decl.defLocation());
      app_->message(XmlOutputMessages::cannotConvertFsiToUrl,
                    StringMessageArg(*sysIdP));
      break;
    }
  }
  os() << "\"";
}

#ifdef SP_NAMESPACE
}
#endif
