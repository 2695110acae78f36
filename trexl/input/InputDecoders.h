// The decoders of the input: each storage object read as UTF-8 or as
// Latin-1, decided at its first non-ASCII byte (a byte order mark decides
// at once), or in an encoding named for it, through the library's own
// decoders or iconv. Bytes that are not valid in the encoding in force are
// an error that names the file, where the bytes are and what they are.
//
// DecodeReporter owns what each storage object's decoding has found (its
// DecodeState, shared with the storage object, which knows where the file
// ends) and reports it; the coding systems here are made and owned by the
// EncodingKit and InputEncodings. The parser's entity manager calls the
// decoders; they write nothing but characters and messages.
#ifndef InputDecoders_INCLUDED
#define InputDecoders_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "CodingSystem.h"
#include "core/Fatal.h"

#include <memory>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// What one storage object's decoding has found so far.
struct DecodeState {
  // The file's path (empty for what is not a file), as opened.
  std::string path;
  std::string name;
  // Bytes decoded so far, and left undecoded at the end of the last call.
  unsigned long long offset = 0;
  size_t pending = 0;
  bool hintGiven = false;
  // Read before the document: a catalog, which keeps detection whatever
  // the document is read in.
  bool catalog = false;
  // What the file is read in, for a file that ends inside a character.
  const char *encoding = "UTF-8";
  // Bytes that are not valid ended the run: nothing more is read.
  bool failed = false;
};

class DecodeReporter {
public:
  // `fatal` records what ends the run while the library reads.
  DecodeReporter(CmdLineApp &app, trexl::FatalLatch &fatal) : app_(app), fatal_(fatal) { }
  // The storage object opened last; the next decoder made reads it.
  void opened(const std::shared_ptr<DecodeState> &state) { next_ = state; }
  std::shared_ptr<DecodeState> takeNext();
  bool nextIsCatalog() const { return next_ && next_->catalog; }
  // Bytes at `offset` that are not valid in `encoding`; `decidedAt` is the
  // offset of the first non-ASCII byte where a file was taken for UTF-8
  // (or -1 when the encoding was named). Ends the run (raises
  // trexl::FatalError, which the decoder hands to stopped()).
  [[noreturn]] void invalidBytes(const DecodeState &state, unsigned long long offset,
                                 const unsigned char *bytes, size_t n, const char *encoding,
                                 long long decidedAt);
  // A file read as Latin-1 holds bytes 0x80 to 0x9F: said once per file.
  void latin1Controls(DecodeState &state);
  // The file ended inside a character: ends the run, as invalidBytes().
  [[noreturn]] void endOfFile(const DecodeState &state, const char *encoding);
  // Where the library called in: what ended the run is recorded, and the
  // storage object of `state` reads and gives nothing more.
  void stopped(DecodeState &state);
  // Whether a fatal condition ended the run: nothing more is to be read.
  bool runStopped() const { return fatal_.isSet(); }

private:
  // The line and column (counted from 0, as the parser counts them) of
  // `offset`, when the file can be read again.
  bool position(const DecodeState &state, unsigned long long offset,
                unsigned long &line, unsigned long &column);
  CmdLineApp &app_;
  trexl::FatalLatch &fatal_;
  std::shared_ptr<DecodeState> next_;
};

// UTF-8 or Latin-1 as each file's first non-ASCII byte decides, UTF-16
// where a byte order mark says so (`detect`); or one of them, UTF-16 in the
// order its mark gives, else most significant byte first.
class DetectingCodingSystem : public InputCodingSystem {
public:
  enum Mode { detect, utf8, latin1, utf16 };
  DetectingCodingSystem(Mode mode, DecodeReporter &reporter)
  : mode_(mode), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const;
private:
  Mode mode_;
  DecodeReporter &reporter_;
};

// An encoding that the C library's iconv knows, read and (-b) written.
class IconvCodingSystem : public CodingSystem {
public:
  IconvCodingSystem(const std::string &name, DecodeReporter &reporter)
  : name_(name), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const;
  Encoder *makeEncoder() const;
  // Whether iconv can decode `name`.
  static bool known(const std::string &name);
private:
  std::string name_;
  DecodeReporter &reporter_;
};

// The encoding that --input-encoding or SP_ENCODING names, for every file
// but the catalogs, which are read as without a name.
class DocumentCodingSystem : public InputCodingSystem {
public:
  DocumentCodingSystem(const InputCodingSystem *named, const InputCodingSystem *detecting,
                       DecodeReporter &reporter)
  : named_(named), detecting_(detecting), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const;
private:
  const InputCodingSystem *named_;
  const InputCodingSystem *detecting_;
  DecodeReporter &reporter_;
};

// One of the library's own decoders, whose replacement character (which
// it gives bytes it cannot decode) is taken for an error where the
// encoding itself cannot hold that character.
class CheckedCodingSystem : public InputCodingSystem {
public:
  CheckedCodingSystem(const InputCodingSystem *library, const std::string &name,
                      bool canHoldReplacement, DecodeReporter &reporter)
  : library_(library), name_(name), canHoldReplacement_(canHoldReplacement),
    reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const;
  Decoder *makeDecoder(Boolean lsbFirst) const;
  Decoder *makeDecoder(Boolean lsbFirst, Boolean lswFirst) const;
private:
  Decoder *wrap(Decoder *decoder) const;
  const InputCodingSystem *library_;
  std::string name_;
  bool canHoldReplacement_;
  DecodeReporter &reporter_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not InputDecoders_INCLUDED */
