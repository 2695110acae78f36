// The decoders of the input, strict in every encoding: bytes that are not
// valid in the encoding in force end the run with a message that names
// the file, where the bytes are and what they are.
//
// - DetectingCodingSystem: UTF-8 or Latin-1 as each file's first non-ASCII
//   byte decides (a byte order mark decides at once), or one of them; the
//   two- and four-byte forms (UTF-16, UNICODE, UCS-2, UCS-4), in the order
//   a byte order mark gives, else their default one.
// - IconvCodingSystem: every other encoding the C library's iconv knows,
//   what a character waits for (a combining mark) written at the end of
//   the file, and -b's output in it too.
// - XmlCodingSystem: XML's own detection (byte order mark, the encoding
//   of an XML declaration, else UTF-8), decoded by the decoders above.
// - CheckedCodingSystem: one of the library's own decoders for a name
//   nothing above reads; its replacement character is taken for bytes it
//   could not decode.
// - DocumentCodingSystem: --input-encoding or SP_ENCODING for every file
//   but the catalogs, which are read as without a name.
//
// The coding systems are made and owned by InputEncodings; each decoder
// shares its storage object's DecodeState (DecodeReporter.h), found by the
// bytes it is first given. They write nothing but characters and messages.
#ifndef InputDecoders_INCLUDED
#define InputDecoders_INCLUDED 1

#include "config.h"
#include "CodingSystem.h"
#include "input/DecodeReporter.h"

#include <functional>
#include <memory>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class DetectingCodingSystem : public InputCodingSystem {
public:
  // `detect`: UTF-8 or Latin-1 by the first non-ASCII byte, UTF-16 by a
  // byte order mark. The forms of two and four bytes take a byte order
  // mark of either order, else their default: UTF-16 and UNICODE most
  // significant byte first, UCS-2 and UCS-4 in the host's order (least
  // significant first on x86), as the library read them.
  enum Mode { detect, utf8, latin1, utf16, unicode, ucs2, ucs4 };
  DetectingCodingSystem(Mode mode, DecodeReporter &reporter)
  : mode_(mode), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const override;
  // A decoder for `state`, when it is known already.
  Decoder *makeDecoderFor(const std::shared_ptr<DecodeState> &state) const;
private:
  Mode mode_;
  DecodeReporter &reporter_;
};

class IconvCodingSystem : public CodingSystem {
public:
  IconvCodingSystem(const std::string &name, DecodeReporter &reporter)
  : name_(name), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const override;
  Decoder *makeDecoderFor(const std::shared_ptr<DecodeState> &state) const;
  Encoder *makeEncoder() const override;
  // Whether iconv can decode `name`.
  static bool known(const std::string &name);
private:
  std::string name_;
  DecodeReporter &reporter_;
};

class XmlCodingSystem : public InputCodingSystem {
public:
  // `lookup` finds the decoder for the name an XML declaration gives (null
  // when none reads it), for a state known already.
  typedef std::function<Decoder *(const std::string &name,
                                  const std::shared_ptr<DecodeState> &state)> Lookup;
  XmlCodingSystem(const Lookup &lookup, DecodeReporter &reporter)
  : lookup_(lookup), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const override;
private:
  Lookup lookup_;
  DecodeReporter &reporter_;
};

class CheckedCodingSystem : public InputCodingSystem {
public:
  CheckedCodingSystem(const InputCodingSystem *library, const std::string &name,
                      bool canHoldReplacement, DecodeReporter &reporter)
  : library_(library), name_(name), canHoldReplacement_(canHoldReplacement),
    reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const override;
  Decoder *makeDecoder(Boolean lsbFirst) const override;
  Decoder *makeDecoder(Boolean lsbFirst, Boolean lswFirst) const override;
private:
  Decoder *wrap(Decoder *decoder) const;
  const InputCodingSystem *library_;
  std::string name_;
  bool canHoldReplacement_;
  DecodeReporter &reporter_;
};

class DocumentCodingSystem : public InputCodingSystem {
public:
  DocumentCodingSystem(const InputCodingSystem *named, const InputCodingSystem *detecting,
                       DecodeReporter &reporter)
  : named_(named), detecting_(detecting), reporter_(reporter)
  {
  }
  Decoder *makeDecoder() const override;
private:
  const InputCodingSystem *named_;
  const InputCodingSystem *detecting_;
  DecodeReporter &reporter_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not InputDecoders_INCLUDED */
