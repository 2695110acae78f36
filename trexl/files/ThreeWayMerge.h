// A three-way merge of a file the user edited with its new conversion,
// line by line (libgit2's git_merge_file), and whether the result still
// reads as what the file is (libxml2): an XML document, an external parsed
// entity, or declarations of a DTD.
//
// Both libraries are loaded the first time a merge is asked for, so that a
// run that merges nothing pays nothing for them; a system without them
// says so. Pure otherwise: bytes in, bytes out. Used by EditedFiles.
#ifndef ThreeWayMerge_INCLUDED
#define ThreeWayMerge_INCLUDED 1

#include <string>

namespace trexl {

class ThreeWayMerge {
public:
  // What a file is, for the check of a merged one.
  enum Kind { document, entity, declarations };
  enum Result { clean, conflicted, unreadable, unavailable };

  // Merges `ours` (the edited file) and `theirs` (the new conversion), both
  // descended from `base` (the last conversion). With `clean`, `merged`
  // holds the result, and it reads as `kind`; with `unreadable` it does not
  // and `why` says where; `unavailable`: `why` names the missing library.
  static Result merge(const std::string &base, const std::string &ours, const std::string &theirs,
                      Kind kind, std::string &merged, std::string &why);
  // Whether `bytes` read as `kind` (well-formed), else false with `why`.
  // False with the missing library in `why` where libxml2 cannot be loaded.
  static bool reads(const std::string &bytes, Kind kind, std::string &why);
};

} // namespace trexl

#endif /* not ThreeWayMerge_INCLUDED */
