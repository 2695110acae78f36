// How a long option typed on the command line names a registered one: a
// unique prefix names it, '-' and '_' are one letter, and an exact name
// beats a prefix. The library's own matching loses the value of an
// abbreviation written with '=', so every long option reaches it by its
// full name.
//
// Pure: owns the registered names. Used by the application while it reads
// the command line.
#ifndef LongOptions_INCLUDED
#define LongOptions_INCLUDED 1

#include <string>
#include <vector>

namespace trexl {

class LongOptions {
public:
  enum Outcome { unknown, found, ambiguous };

  void add(const std::string &name) { names_.push_back(name); }
  // Resolves the option word `arg` ("--name" or "--name=value"). With
  // `found`, `arg` becomes "--" and the registered name, with "=value"
  // as typed; with `ambiguous`, `candidates` receives the names it may
  // abbreviate; with `unknown`, nothing changes (the library says so).
  Outcome resolve(std::string &arg, std::vector<std::string> &candidates) const;

private:
  // Whether `typed` is `name` or a prefix of it, '-' and '_' alike.
  static bool abbreviates(const std::string &typed, const std::string &name);

  std::vector<std::string> names_;
};

} // namespace trexl

#endif /* not LongOptions_INCLUDED */
