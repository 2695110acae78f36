/*
 * Compares what was typed with the registered names in one pass, then rewrites the argument in
 * place if a single name is left or one matches in full.
 */
#include "app/LongOptions.h"

namespace trexl {

namespace {

bool sameLetter(char a, char b)
{
  return a == b || ((a == '-' || a == '_') && (b == '-' || b == '_'));
}

} // namespace

bool LongOptions::abbreviates(const std::string &typed, const std::string &name)
{
  if (typed.size() > name.size())
    return false;
  for (size_t i = 0; i < typed.size(); i++)
    if (!sameLetter(typed[i], name[i]))
      return false;
  return true;
}

LongOptions::Outcome LongOptions::resolve(std::string &arg,
                                          std::vector<std::string> &candidates) const
{
  size_t end = arg.find('=');
  if (end == std::string::npos)
    end = arg.size();
  // The word must start with "--". The first '=' ends the name: "--out=a=b" gives end 5 and typed
  // "out".
  const std::string typed = arg.substr(2, end - 2);
  candidates.clear();
  const std::string *exact = 0;
  for (const std::string &name : names_) {
    if (!abbreviates(typed, name))
      continue;
    // A prefix as long as the name is the whole name.
    if (name.size() == typed.size())
      exact = &name;
    // Two spellings of one name are one candidate.
    bool spelt = false;
    for (const std::string &candidate : candidates)
      spelt = spelt || (candidate.size() == name.size() && abbreviates(candidate, name));
    if (!spelt)
      candidates.push_back(name);
  }
  if (exact || candidates.size() == 1) {
    // Replaces only the name's end - 2 characters, so "=value" stays.
    arg.replace(2, end - 2, exact ? *exact : candidates[0]);
    candidates.clear();
    return found;
  }
  return candidates.empty() ? unknown : ambiguous;
}

} // namespace trexl
