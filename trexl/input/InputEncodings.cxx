/*
 * Turns encoding names into coding systems and decides which one reads documents, writes output
 * and converts file names. makeKit() has to run first, as it sets the library kit, the reporter
 * and the detecting system that the other methods use. The EncodingKit it returns sends name
 * requests back to lookup() and outputCodingSystem(), which keep what they make in maps, so the
 * InputEncodings object must outlive the kit and the pointers handed out. A name given by option
 * wins over SP_ENCODING; with neither, detection applies unless SP_BCTF is set.
 */
#include "input/InputEncodings.h"
#include "input/EncodingNames.h"
#include "input/InputMessages.h"

#include "text/IconvEncoder.h"

#include "MessageArg.h"
#include "UnivCharsetDesc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

std::string upper(const std::string &name)
{
  std::string result(name);
  for (char &c : result)
    c = char(toupper((unsigned char)c));
  return result;
}

// The library's coding systems, but a system character set of all of
// Unicode, and the names it lacks.
class EncodingKit : public CodingSystemKit {
public:
  EncodingKit(const Ptr<CodingSystemKit> &library, InputEncodings &encodings)
  : library_(library), encodings_(encodings)
  {
    // One range of 0x110000 characters, starting at 0 and mapped to 0: each number from 0 to
    // 0x10FFFF stands for the same Unicode code point.
    static const UnivCharsetDesc::Range unicode = { 0, 0x110000, 0 };
    systemCharset_ = CharsetInfo(UnivCharsetDesc(&unicode, 1));
  }
  CodingSystemKit *copy() const override { return new EncodingKit(library_, encodings_); }
  const CodingSystem *identityCodingSystem() const override { return library_->identityCodingSystem(); }
  const CodingSystem *makeCodingSystem(const char *name, Boolean isBctf) const override
  {
    // The library is asked first; a plain encoding name it does not know goes on to iconv, while
    // an unknown transformation format stays null.
    const CodingSystem *library = library_->makeCodingSystem(name, isBctf);
    return library || isBctf ? library : encodings_.outputCodingSystem(name);
  }
  const InputCodingSystem *identityInputCodingSystem() const override
  {
    return library_->identityInputCodingSystem();
  }
  const InputCodingSystem *makeInputCodingSystem(const StringC &name, const CharsetInfo &charset,
                                                 Boolean isBctf, const char *&staticName) const override
  {
    if (isBctf)
      return library_->makeInputCodingSystem(name, charset, isBctf, staticName);
    // Characters outside ASCII become '?' rather than being cut to a byte, which could turn 0x155
    // into 'U' and match a wrong name.
    std::string ascii;
    for (size_t i = 0; i < name.size(); i++)
      ascii += name[i] < 128 ? char(name[i]) : '?';
    return encodings_.lookup(ascii, staticName);
  }
  Char replacementChar() const override { return library_->replacementChar(); }
private:
  Ptr<CodingSystemKit> library_;
  InputEncodings &encodings_;
};

} // namespace

InputEncodings::InputEncodings() : option_(0)
{
}

InputEncodings::~InputEncodings()
{
}

CodingSystemKit *InputEncodings::makeKit(const Ptr<CodingSystemKit> &library, CmdLineApp &app,
                                         trexl::FatalLatch &fatal)
{
  library_ = library;
  reporter_.reset(new DecodeReporter(app, fatal));
  detecting_.reset(new DetectingCodingSystem(DetectingCodingSystem::detect, *reporter_));
  return new EncodingKit(library, *this);
}

// The names read here rather than by the library's decoders, and the
// library's own names for encodings iconv has under others.
static DetectingCodingSystem::Mode modeOf(const std::string &key, bool &found)
{
  static const struct { const char *name; DetectingCodingSystem::Mode mode; } modes[] = {
    { "UTF-8", DetectingCodingSystem::utf8 }, { "UTF8", DetectingCodingSystem::utf8 },
    { "UTF-16", DetectingCodingSystem::utf16 }, { "UNICODE", DetectingCodingSystem::unicode },
    { "UCS-2", DetectingCodingSystem::ucs2 }, { "UCS2", DetectingCodingSystem::ucs2 },
    { "ISO-10646-UCS-2", DetectingCodingSystem::ucs2 },
    { "UCS-4", DetectingCodingSystem::ucs4 }, { "UCS4", DetectingCodingSystem::ucs4 },
    { "UTF-32", DetectingCodingSystem::ucs4 }, { "ISO-10646-UCS-4", DetectingCodingSystem::ucs4 },
    { "ISO-8859-1", DetectingCodingSystem::latin1 }, { "ISO8859-1", DetectingCodingSystem::latin1 },
    { "ISO_8859-1", DetectingCodingSystem::latin1 }, { "IS8859-1", DetectingCodingSystem::latin1 },
    { "LATIN1", DetectingCodingSystem::latin1 }, { "L1", DetectingCodingSystem::latin1 },
  };
  for (const auto &m : modes)
    if (key == m.name) {
      found = true;
      return m.mode;
    }
  // A miss is told by found alone, since detect is itself a valid mode.
  found = false;
  return DetectingCodingSystem::detect;
}

// The library's IS8859-N is iconv's ISO-8859-N.
static std::string iconvName(const std::string &name)
{
  // IS8859-15 keeps its "-15" and becomes ISO-8859-15; other names are returned in the case they
  // came in.
  std::string key = upper(name);
  if (key.compare(0, 6, "IS8859") == 0)
    return "ISO-8859" + key.substr(6);
  return name;
}

const InputCodingSystem *InputEncodings::lookup(const std::string &given, const char *&staticName)
{
  // One spelling of each name; the library still hears the one given.
  std::string name = trexl::canonicalEncodingName(given);
  // Spellings share one entry through this key: "latin1" and "IS8859-1" both arrive at ISO-8859-1.
  std::string key = upper(name);
  auto found = made_.find(key);
  if (found == made_.end()) {
    std::unique_ptr<InputCodingSystem> made;
    bool ours;
    // The order of the tests decides who reads a name: the decoders here, XML detection, iconv,
    // and last the library. A name that none of them reads returns null and leaves no entry, so it
    // is tried afresh next time.
    DetectingCodingSystem::Mode mode = modeOf(key, ours);
    if (ours)
      made.reset(new DetectingCodingSystem(mode, *reporter_));
    else if (trexl::isXmlDetection(key))
      made.reset(new XmlCodingSystem(
        [this](const std::string &declared, const std::shared_ptr<DecodeState> &state) {
          return decoderFor(declared, state);
        }, *reporter_));
    else if (IconvCodingSystem::known(iconvName(name)))
      made.reset(new IconvCodingSystem(iconvName(name), *reporter_));
    else if (const InputCodingSystem *library = libraryCodingSystem(given))
      made.reset(new CheckedCodingSystem(library, given, false, *reporter_));
    else
      return 0;
    // staticName will point into this string, so entries must neither move nor go away while a
    // caller may hold the pointer. A key is added only when its coding system is first made, so it
    // occurs once.
    names_.push_back(key);
    found = made_.insert(std::make_pair(key, std::move(made))).first;
  }
  for (const std::string &known : names_)
    if (known == key)
      staticName = known.c_str();
  return found->second.get();
}

const InputCodingSystem *InputEncodings::libraryCodingSystem(const std::string &name)
{
  StringC libraryName;
  for (char c : name)
    libraryName += Char((unsigned char)c);
  // The library's own static name is dropped, since lookup() supplies one from names_.
  const char *libraryStatic = 0;
  return library_->makeInputCodingSystem(libraryName, library_->systemCharset(), 0,
                                         libraryStatic);
}

Decoder *InputEncodings::decoderFor(const std::string &name,
                                    const std::shared_ptr<DecodeState> &state)
{
  const char *staticName;
  // Only the two kinds that can make a decoder for a known state are accepted. XML and the
  // library's decoders give null, which XmlDecoder reports as an unknown encoding.
  const InputCodingSystem *coding = trexl::isXmlDetection(name) ? 0 : lookup(name, staticName);
  if (const DetectingCodingSystem *ours = dynamic_cast<const DetectingCodingSystem *>(coding))
    return ours->makeDecoderFor(state);
  if (const IconvCodingSystem *iconv = dynamic_cast<const IconvCodingSystem *>(coding))
    return iconv->makeDecoderFor(state);
  return 0;
}

const CodingSystem *InputEncodings::outputCodingSystem(const std::string &given)
{
  std::string name = trexl::canonicalEncodingName(given);
  std::string key = upper(name);
  auto found = outputMade_.find(key);
  if (found != outputMade_.end())
    return found->second.get();
  // Tested before the map is touched, so an unknown name leaves no null entry to be found later.
  if (!IconvEncoder::known(name))
    return 0;
  CodingSystem *made = new IconvCodingSystem(name, *reporter_);
  outputMade_[key].reset(made);
  return made;
}

const char *InputEncodings::spEncoding() const
{
  const char *name = getenv("SP_ENCODING");
  // An empty SP_ENCODING counts as unset.
  return name && *name ? name : 0;
}

bool InputEncodings::check(CmdLineApp &app)
{
  // Both names are checked even though the option overrides the variable, so one run reports both.
  bool ok = true;
  const char *staticName;
  if (option_ && !lookup(option_, staticName)) {
    app.message(InputMessages::unknownInputEncoding, StringMessageArg(app.convertInput(option_)),
                StringMessageArg(app.convertInput("--input-encoding")));
    ok = false;
  }
  if (spEncoding() && !lookup(spEncoding(), staticName)) {
    app.message(InputMessages::unknownInputEncoding,
                StringMessageArg(app.convertInput(spEncoding())),
                StringMessageArg(app.convertInput("SP_ENCODING")));
    ok = false;
  }
  return ok;
}

const InputCodingSystem *InputEncodings::defaultCodingSystem(CmdLineApp &app)
{
  const char *staticName;
  const char *name = option_ ? option_ : spEncoding();
  if (name) {
    // check() has to have accepted the name: a null from lookup() would be kept here and called
    // when the first file that is not a catalog is decoded.
    document_.reset(new DocumentCodingSystem(lookup(name, staticName), detecting_.get(),
                                             *reporter_));
    return document_.get();
  }
  // A bit combination transformation format is the library's to apply.
  if (getenv("SP_BCTF"))
    return app.codingSystem();
  return detecting_.get();
}

const CodingSystem *InputEncodings::filenameCodingSystem(CmdLineApp &app,
                                                         const CodingSystem *&latin1Fallback)
{
  // Stays null unless neither a name nor SP_BCTF decides the encoding.
  latin1Fallback = 0;
  const char *name = option_ ? option_ : spEncoding();
  if (name) {
    // Only where ASCII file names stay ASCII (not UTF-16, say).
    const CodingSystem *named = library_->makeCodingSystem(name, 0);
    // The probe encodes "a/" and wants the same two bytes at the front. UTF-16 puts a zero byte
    // beside each, so it fails and file names use UTF-8, as they do for a name the library lacks.
    StringC ascii;
    ascii += Char('a');
    ascii += Char('/');
    String<char> bytes = named ? named->convertOut(ascii) : String<char>();
    if (named && bytes.size() >= 2 && bytes[0] == 'a' && bytes[1] == '/')
      return named;
  }
  else if (getenv("SP_BCTF"))
    return app.codingSystem();
  else
    latin1Fallback = library_->makeCodingSystem("ISO-8859-1", 0);
  return library_->makeCodingSystem("UTF-8", 0);
}

#ifdef SP_NAMESPACE
}
#endif
