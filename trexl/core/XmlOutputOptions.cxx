#include "core/XmlOutputOptions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

const OutputFlag outputFlags[] = {
#define TREXL_FLAG(member, keyword, on, help) \
  { keyword, &XmlOutputOptions::member, on, help, #member },
#include "core/OutputFlags.def"
#undef TREXL_FLAG
};

const size_t outputFlagCount = sizeof(outputFlags) / sizeof(outputFlags[0]);

const OutputFlag *findOutputFlag(const char *keyword)
{
  for (const OutputFlag &flag : outputFlags)
    if (strcmp(flag.keyword, keyword) == 0)
      return &flag;
  return 0;
}

// Edits (insertions, deletions, substitutions) from `a` to `b`, letter case
// aside; the keywords are short, so the table is small.
static size_t editDistance(const std::string &a, const std::string &b)
{
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); j++) {
      size_t above = row[j];
      bool same = tolower((unsigned char)a[i - 1]) == tolower((unsigned char)b[j - 1]);
      row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1) });
      diagonal = above;
    }
  }
  return row[b.size()];
}

const char *nearestOutputFlag(const char *keyword)
{
  // Longer than any keyword by far: nothing is meant.
  std::string given(keyword);
  if (given.size() > 64)
    return 0;
  const char *best = 0;
  size_t bestDistance = 0;
  for (const OutputFlag &flag : outputFlags) {
    size_t distance = editDistance(given, flag.keyword);
    if (!best || distance < bestDistance) {
      best = flag.keyword;
      bestDistance = distance;
    }
  }
  // A third of the keyword may be wrong, and at least one letter.
  size_t allowed = std::max<size_t>(1, strlen(best) / 3);
  return bestDistance <= allowed ? best : 0;
}

#ifdef SP_NAMESPACE
}
#endif
