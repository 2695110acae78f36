// Which encoding each file is read in: its own ENCODING= first, then
// --input-encoding, then SP_ENCODING, then UTF-8 or Latin-1 as its first
// non-ASCII byte says. Names are those the parser library decodes itself
// and, for those it lacks, every encoding iconv knows; UTF-8 and Latin-1
// are decoded here, strictly.
//
// Owns the coding systems it makes, the reporter of what decoding finds,
// and the kit that the application and the entity manager look names up
// in (the library's, with a system character set that holds every Unicode
// character, so that characters beyond U+FFFF reach the XML). Called by the
// application: when it starts (the kit), with the options (the name, the
// check of every name before anything is written) and when the entity
// manager is built (the default coding system and how file names are
// encoded).
#ifndef InputEncodings_INCLUDED
#define InputEncodings_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "CodingSystemKit.h"
#include "input/InputDecoders.h"

#include <list>
#include <map>
#include <memory>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class InputEncodings {
public:
  InputEncodings();
  ~InputEncodings();
  // The kit to use instead of the library's `library`, from now on;
  // `fatal` records what ends the run while the library reads.
  CodingSystemKit *makeKit(const Ptr<CodingSystemKit> &library, CmdLineApp &app,
                           trexl::FatalLatch &fatal);
  // --input-encoding.
  void setName(const char *name) { option_ = name; }
  // Reports every name that neither the library nor iconv knows (the
  // option's, SP_ENCODING's); false when there is one.
  bool check(CmdLineApp &app);
  // What a file without an ENCODING= of its own is read in.
  const InputCodingSystem *defaultCodingSystem(CmdLineApp &app);
  // How system identifiers become file names: in the named encoding where
  // the library has one, else UTF-8; with detection, Latin-1 is tried too
  // (`latin1Fallback` not null) for a name that UTF-8 does not find.
  const CodingSystem *filenameCodingSystem(CmdLineApp &app, const CodingSystem *&latin1Fallback);
  DecodeReporter &reporter() { return *reporter_; }
  // The coding system that reads `name`, or null; `staticName` is its
  // name for as long as the kit lives.
  const InputCodingSystem *lookup(const std::string &name, const char *&staticName);
  // What -b writes in for a name the library does not know, or null.
  const CodingSystem *outputCodingSystem(const std::string &name);

private:
  InputEncodings(const InputEncodings &);  // undefined
  const InputCodingSystem *libraryCodingSystem(const std::string &name);
  // The decoder for the encoding an XML declaration names, for `state`.
  Decoder *decoderFor(const std::string &name, const std::shared_ptr<DecodeState> &state);
  void operator=(const InputEncodings &);  // undefined
  const char *spEncoding() const;

  Ptr<CodingSystemKit> library_;
  std::unique_ptr<DecodeReporter> reporter_;
  std::unique_ptr<InputCodingSystem> detecting_;
  std::unique_ptr<InputCodingSystem> document_;
  std::map<std::string, std::unique_ptr<InputCodingSystem> > made_;
  std::map<std::string, std::unique_ptr<CodingSystem> > outputMade_;
  std::list<std::string> names_;
  const char *option_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not InputEncodings_INCLUDED */
