// Numbered names (NAME, NAME.1, ... NAME.99), which -x no-overwrite
// takes instead of replacing a file, and the claims by which two runs
// never take one name.
//
// Pure but for the existence checks. Used by the pending files, the
// output files and the DTD's file.
#ifndef NumberedNames_INCLUDED
#define NumberedNames_INCLUDED 1

#include <functional>
#include <string>

namespace trexl {

// The temporary name that claims the numbered name `path` for one run.
std::string claimName(const std::string &path);

// Whether nothing exists at `path` (a link counts, dangling or not) and no
// other run has claimed it.
bool isFreeName(const std::string &path);

// Replaces `path` by the first name among itself and its variants ".1" to
// ".99" that `usable` accepts. Returns false, `path` as it was, when none
// does.
bool firstNumberedName(std::string &path, const std::function<bool(const std::string &)> &usable);

// The same for the first free name.
bool firstFreeName(std::string &path);

} // namespace trexl

#endif /* not NumberedNames_INCLUDED */
