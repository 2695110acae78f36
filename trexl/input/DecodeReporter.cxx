/*
 * Ties each decoder to the storage object it reads, settles what is left at an object's end, and
 * words the errors. read() remembers the latest buffer, and claim() matches a decoder's first
 * bytes to it by address, so a claim has to come before the next read replaces the record.
 * invalidBytes() asks position() for a line and column and falls back to byte offsets. The
 * reporting functions that end the run throw FatalError, and whoever catches it calls stopped(),
 * which marks the state and sets the latch.
 */
#include "input/DecodeReporter.h"
#include "input/InputMessages.h"

#include "files/Paths.h"

#include "MessageArg.h"
#include "Owner.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// The bytes C3 28 give "0xC3 0x28"; a piece takes at most five characters and a terminator, so it
// fits in `hex`.
static std::string hexBytes(const unsigned char *bytes, size_t n)
{
  std::string text;
  for (size_t i = 0; i < n; i++) {
    char hex[8];
    snprintf(hex, sizeof(hex), "%s0x%02X", i ? " " : "", bytes[i]);
    text += hex;
  }
  return text;
}

void DecodeReporter::read(const std::shared_ptr<DecodeState> &state, const char *buf, size_t n)
{
  state->delivered += n;
  lastState_ = state;
  lastBuf_ = buf;
  lastSize_ = n;
}

std::shared_ptr<DecodeState> DecodeReporter::claim(const char *from)
{
  std::shared_ptr<DecodeState> state;
  if (lastState_ && from >= lastBuf_ && from < lastBuf_ + lastSize_)
    state = lastState_;
  else
    state = std::make_shared<DecodeState>();
  // Dropped whether it matched or not, so one read is claimed at most once.
  lastState_.reset();
  return state;
}

const DecodeState *DecodeReporter::peek(const char *from) const
{
  return lastState_ && from >= lastBuf_ && from < lastBuf_ + lastSize_ ? lastState_.get() : 0;
}

size_t DecodeReporter::ended(DecodeState &state, char *buf, size_t size)
{
  bool padded = state.end >= 0;
  // Before padding was given, there is work only if bytes are pending or the decoder holds
  // something back; afterwards, only while it is still waiting.
  if (state.failed || (padded ? !state.waiting : state.pending == 0 && !state.holdsBack))
    return 0;
  if (state.handlesEnd && size >= paddingBytes) {
    // Set on the first round only: after 10 delivered bytes `end` stays 10 however many rounds of
    // padding follow, and the decoder finds the real end by it.
    if (!padded)
      state.end = (long long)state.delivered;
    memset(buf, 0, paddingBytes);
    return paddingBytes;
  }
  try {
    endsInside(state);
  }
  catch (const trexl::FatalError &) {
    stopped(state);
  }
  return 0;
}

// Counted by decoding the file again up to the offset (only on the way
// to a message), with what the decoder held back written out at the end.
bool DecodeReporter::position(const DecodeState &state, unsigned long long offset,
                              const Recount &recount, unsigned long &line,
                              unsigned long &column)
{
  int fd = state.path.empty() ? -1 : open(state.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::shared_ptr<DecodeState> quiet = std::make_shared<DecodeState>();
  // The path is left empty on purpose of the count: were the recounting decoder to report bad
  // bytes itself, position() would return false at once instead of starting another recount.
  quiet->name = state.name;
  Owner<Decoder> decoder(recount(quiet));
  line = 1;
  column = 0;
  std::string bytes;
  std::vector<Char> chars;
  auto decode = [&](const char *p, size_t n) {
    bytes.append(p, n);
    // One slot per input byte, the room a decoder may count on.
    chars.resize(bytes.size());
    const char *rest;
    size_t count = decoder->decode(chars.data(), bytes.data(), bytes.size(), &rest);
    for (size_t i = 0; i < count; i++)
      if (chars[i] == '\n')
        line++, column = 0;
      else
        column++;
    // An unfinished character stays in `bytes` and is completed by the next chunk.
    bytes.erase(0, rest - bytes.data());
  };
  unsigned long long done = 0;
  trexl::readChunks(fd, [&](const char *buf, size_t got) {
    // Stops exactly at `offset`: for 10000 and chunks of 8192, the second call decodes 1808 bytes.
    size_t n = offset - done < got ? size_t(offset - done) : got;
    decode(buf, n);
    done += n;
    return done < offset;
  });
  close(fd);
  if (quiet->handlesEnd) {
    // With `end` set here, the decoder takes the zeros as padding, not as characters, so they do
    // not move the column.
    quiet->end = (long long)done;
    char padding[paddingBytes] = { 0 };
    decode(padding, sizeof(padding));
  }
  return true;
}

void DecodeReporter::invalidBytes(const DecodeState &state, unsigned long long offset,
                                  const unsigned char *bytes, size_t n, long long decidedAt,
                                  const Recount &recount)
{
  StringMessageArg name(app_.convertInput(state.name.c_str()));
  StringMessageArg shown(app_.convertInput(hexBytes(bytes, n).c_str()));
  unsigned long line, column, decidedLine, decidedColumn;
  bool known = position(state, offset, recount, line, column);
  // UTF-8 that was detected, not named, also shows where it was decided. Both places must be known
  // as lines, else both are given as byte offsets.
  if (decidedAt >= 0 && known
      && position(state, decidedAt, recount, decidedLine, decidedColumn))
    app_.message(InputMessages::notUtf8AsDetected, name, NumberMessageArg(line),
                 NumberMessageArg(column), shown, NumberMessageArg(decidedLine));
  else if (decidedAt >= 0)
    app_.message(InputMessages::notUtf8AsDetectedInStream, name, NumberMessageArg(offset),
                 shown, NumberMessageArg(decidedAt));
  else if (known)
    app_.message(InputMessages::invalidInputBytes, name, NumberMessageArg(line),
                 NumberMessageArg(column), shown,
                 StringMessageArg(app_.convertInput(state.encoding.c_str())));
  else
    app_.message(InputMessages::invalidStreamBytes, name, NumberMessageArg(offset), shown,
                 StringMessageArg(app_.convertInput(state.encoding.c_str())));
  throw trexl::FatalError();
}

void DecodeReporter::endsInside(const DecodeState &state)
{
  app_.message(InputMessages::inputEndsInCharacter,
               StringMessageArg(app_.convertInput(state.name.c_str())),
               StringMessageArg(app_.convertInput(state.encoding.c_str())));
  throw trexl::FatalError();
}

void DecodeReporter::unknownEncoding(const DecodeState &state, const std::string &name)
{
  app_.message(InputMessages::unknownInputEncoding, StringMessageArg(app_.convertInput(name.c_str())),
               StringMessageArg(app_.convertInput(("the XML declaration of " + state.name).c_str())));
  throw trexl::FatalError();
}

void DecodeReporter::latin1Controls(DecodeState &state)
{
  // Only set here; decodeLatin1() tests it before calling, which keeps the hint to one per state.
  state.hintGiven = true;
  app_.message(InputMessages::latin1Controls,
               StringMessageArg(app_.convertInput(state.name.c_str())));
}

void DecodeReporter::stopped(DecodeState &state)
{
  // From now on decode() takes all bytes as read and yields nothing, and ended() returns 0 before
  // looking further.
  state.failed = true;
  state.pending = 0;
  fatal_.set();
}

#ifdef SP_NAMESPACE
}
#endif
