/*
 * Defines the texts given when input bytes do not fit their encoding or an encoding is unknown.
 * The digit in each type is the number of arguments its text takes, so a text that gains or loses
 * a placeholder needs another type, here and in the header. For invalid bytes there are pairs of
 * messages: one gives their place as line and column, the other as a byte in a stream.
 */
#include "input/InputMessages.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const MessageType5 InputMessages::invalidInputBytes(
  MessageType::error, &appModule, 24,
  "%1, line %2, column %3: the bytes %4 are not valid %5; name the file's encoding "
  "with --input-encoding=NAME, or with <OSFILE ENCODING=NAME> in its system identifier");
const MessageType4 InputMessages::invalidStreamBytes(
  MessageType::error, &appModule, 31,
  "%1, byte %2: the bytes %3 are not valid %4; name the encoding with "
  "--input-encoding=NAME");
const MessageType5 InputMessages::notUtf8AsDetected(
  MessageType::error, &appModule, 25,
  "%1, line %2, column %3: the bytes %4 are not valid UTF-8, which the file was taken "
  "to be at its first non-ASCII byte, on line %5; name its encoding with "
  "--input-encoding=NAME, or with <OSFILE ENCODING=NAME> in its system identifier");
const MessageType4 InputMessages::notUtf8AsDetectedInStream(
  MessageType::error, &appModule, 32,
  "%1, byte %2: the bytes %3 are not valid UTF-8, which the input was taken to be at "
  "its first non-ASCII byte, byte %4; name its encoding with --input-encoding=NAME");
// Only a warning, since Latin-1 assigns all 256 bytes and so has no invalid ones: 0x80 is a
// control character there, but the euro sign in windows-1252.
const MessageType1 InputMessages::latin1Controls(
  MessageType::warning, &appModule, 26,
  "%1 is read as Latin-1, but holds bytes 0x80 to 0x9F, control characters in "
  "Latin-1; if they stand for quotes, dashes or the euro sign, the file is "
  "windows-1252: name it with --input-encoding=windows-1252");
const MessageType2 InputMessages::inputEndsInCharacter(
  MessageType::error, &appModule, 27, "%1 ends inside a %2 character");
const MessageType2 InputMessages::unknownInputEncoding(
  MessageType::error, &appModule, 28,
  "unknown input encoding %1 (in %2): neither the parser library nor iconv knows it");

#ifdef SP_NAMESPACE
}
#endif
