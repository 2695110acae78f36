// What the decoding of each storage object finds, and the messages that
// say where bytes are not valid.
//
// DecodeState is one storage object's: shared by the storage object, which
// reads the bytes (SourceStorage.h), and the decoder, which decodes them
// (InputDecoders.h). A decoder finds its storage object's state by the
// bytes it is given: the library decodes what the storage object has just
// read into its buffer, so the decoder's first bytes lie in the range of
// the last read. Nothing assumes how many decoders the library makes, or
// when.
//
// DecodeReporter owns the record of the last read and reports what the
// decoders find; a fatal condition it raises is caught where the library
// called in and recorded in the run's FatalLatch.
#ifndef DecodeReporter_INCLUDED
#define DecodeReporter_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "CodingSystem.h"
#include "core/Fatal.h"

#include <functional>
#include <memory>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

struct DecodeState {
  // The file's path (empty for what is not a file), as opened, and its
  // name in messages.
  std::string path;
  std::string name = "an entity not stored in a file";
  // Read before the document: a catalog, which keeps detection whatever
  // the document is read in.
  bool catalog = false;
  // The encoding it is read in, for messages.
  std::string encoding = "UTF-8";
  // Bytes the storage object delivered, bytes decoded (the first byte of
  // a decoder's call is at `offset`), and bytes left undecoded by the last
  // call: the start of a character that the next bytes complete.
  unsigned long long delivered = 0;
  unsigned long long offset = 0;
  size_t pending = 0;
  // The decoder reads the end of the storage object (handlesEnd): where it
  // ends, the storage object adds padding bytes from `end` on, in which
  // the decoder writes what it held back (holdsBack: an iconv decoder that
  // waits for a combining character) and settles bytes cut short.
  bool handlesEnd = false;
  bool holdsBack = false;
  long long end = -1;
  // The decoder has more to write out after the end: more padding.
  bool waiting = false;
  bool hintGiven = false;
  // Bytes that are not valid ended the run: nothing more is read.
  bool failed = false;
};

class DecodeReporter {
public:
  // How many padding bytes a storage object adds at its end: room for what
  // a decoder held back.
  enum { paddingBytes = 64 };

  // `fatal` records what ends the run while the library reads.
  DecodeReporter(CmdLineApp &app, trexl::FatalLatch &fatal) : app_(app), fatal_(fatal) { }

  // A storage object read `n` bytes into `buf` (its decoder's next bytes).
  void read(const std::shared_ptr<DecodeState> &state, const char *buf, size_t n);
  // The state of the storage object whose bytes start at `from`: that of
  // the last read when they lie in it, else a state of its own (what is
  // not a file, such as a literal).
  std::shared_ptr<DecodeState> claim(const char *from);
  // That state without claiming it, or null.
  const DecodeState *peek(const char *from) const;
  // The storage object of `state` has ended; `buf` (of `size` bytes) is for
  // its next read. Returns how many padding bytes it is to deliver there
  // (again while the decoder has more to write out), 0 for none; ends the
  // run where bytes are cut short that the decoder cannot settle.
  size_t ended(DecodeState &state, char *buf, size_t size);

  // Makes a decoder like the one that found bad bytes, for `state`: it
  // decodes the file again up to them to count lines and columns.
  typedef std::function<Decoder *(const std::shared_ptr<DecodeState> &state)> Recount;
  // Bytes at `offset` that are not valid in the state's encoding (a named
  // one: `decidedAt` -1; or UTF-8, decided at the byte `decidedAt`). Ends
  // the run (raises trexl::FatalError, which the decoder hands to
  // stopped()).
  [[noreturn]] void invalidBytes(const DecodeState &state, unsigned long long offset,
                                 const unsigned char *bytes, size_t n, long long decidedAt,
                                 const Recount &recount);
  // The storage object ended inside a character: ends the run, as invalidBytes().
  [[noreturn]] void endsInside(const DecodeState &state);
  // Its XML declaration names an encoding nothing reads: ends the run.
  [[noreturn]] void unknownEncoding(const DecodeState &state, const std::string &name);
  // A file read as Latin-1 holds bytes 0x80 to 0x9F: said once per file.
  void latin1Controls(DecodeState &state);
  // Where the library called in: what ended the run is recorded, and the
  // storage object of `state` reads and gives nothing more.
  void stopped(DecodeState &state);
  // Whether a fatal condition ended the run: nothing more is to be read.
  bool runStopped() const { return fatal_.isSet(); }

private:
  // The line and column (counted from 0, as the parser counts them) of
  // `offset`, in characters, when the file can be read again.
  bool position(const DecodeState &state, unsigned long long offset, const Recount &recount,
                unsigned long &line, unsigned long &column);

  CmdLineApp &app_;
  trexl::FatalLatch &fatal_;
  // The last read, until a decoder claims it.
  std::shared_ptr<DecodeState> lastState_;
  const char *lastBuf_ = 0;
  size_t lastSize_ = 0;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DecodeReporter_INCLUDED */
