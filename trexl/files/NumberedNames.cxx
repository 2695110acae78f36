/*
 * Finds names that take no other file's place: firstFreeName walks the numbered variants, and
 * isFreeName accepts one when neither it nor its claim exists.
 */
#include "files/NumberedNames.h"

#include "files/Paths.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace trexl {

std::string claimName(const std::string &path)
{
  std::string base = baseName(path);
  // Deterministic, so that every run looks for the same claim.
  static const size_t claimExtra = 13;
  // The 13 bytes are the leading "." and ".trexl-claim". With a NAME_MAX of 255, a base over 242
  // bytes keeps 233 and gets 9 of hash, which makes 255 again.
  if (base.size() > NAME_MAX - claimExtra) {
    unsigned hash = 2166136261u;
    for (unsigned char c : base)
      hash = (hash ^ c) * 16777619u;
    char hex[16];
    snprintf(hex, sizeof(hex), ".%08x", hash);
    base = base.substr(0, NAME_MAX - claimExtra - 9) + hex;
  }
  return dirName(path) + "/." + base + ".trexl-claim";
}

bool isFreeName(const std::string &path)
{
  struct stat status;
  return lstat(path.c_str(), &status) != 0 && lstat(claimName(path).c_str(), &status) != 0;
}

bool firstNumberedName(std::string &path, const std::function<bool(const std::string &)> &usable)
{
  std::string name(path);
  // Round 1 tests the plain name and round 100 tests ".99"; the ".100" built last is not tried.
  for (int num = 1; num <= 100; num++) {
    if (usable(name)) {
      path = name;
      return true;
    }
    name = path + "." + std::to_string(num);
  }
  return false;
}

bool firstFreeName(std::string &path)
{
  return firstNumberedName(path, isFreeName);
}

} // namespace trexl
