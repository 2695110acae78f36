#include "files/EditedFiles.h"

#include "files/Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace trexl {

EditedFiles::Standing EditedFiles::standing(const std::string &path, const std::string &name,
                                            const Manifest &manifest, bool named,
                                            const Manifest::Entry *&entry)
{
  entry = manifest.find(name);
  if (entry && entry->role != Manifest::output && entry->role != Manifest::directory)
    entry = 0;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0)
    return fresh;
  // A directory or a link there stops the commit for what it is; a device
  // no manifest lists is written as it is.
  if (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode) || (S_ISCHR(status.st_mode) && !entry))
    return fresh;
  if (!S_ISREG(status.st_mode))
    return notRegular;
  if (!entry)
    return named ? unedited : usersOwn;
  // Committed with the user's edits in it (kept or merged), the file is
  // not its base: edited still.
  bool asWritten = Manifest::matches(*entry, path, status, false)
                   && (!entry->hasBase || entry->hash == entry->baseHash);
  return asWritten ? unedited : edited;
}

bool EditedFiles::trustedBase(const Manifest::Entry &entry, const std::string &basePath,
                              std::string &bytes)
{
  return entry.hasBase && readFile(basePath, maxFileBytes, bytes) == 0
         && ContentHash::of(bytes.data(), bytes.size(), entry.hashKind) == entry.baseHash;
}

// A conflict that the user merged by hand: the file changed since the run
// that left the new conversion beside it, which is then the base (the file
// holds what it brought in). `base` receives it.
bool EditedFiles::resolvedConflict(const std::string &path, const std::string &name,
                                   const Manifest &manifest, const Manifest::Entry &entry,
                                   std::string &base)
{
  const Manifest::Entry *conversion = manifest.find(name + ".new");
  std::string at = path + ".new";
  struct stat file, left;
  return conversion && conversion->role == Manifest::conflict
         && lstat(path.c_str(), &file) == 0 && !Manifest::matches(entry, path, file, false)
         && lstat(at.c_str(), &left) == 0 && Manifest::matches(*conversion, at, left, false)
         && readFile(at, maxFileBytes, base) == 0;
}

EditedFiles::Decision EditedFiles::decide(const std::string &path, const std::string &name,
                                          const Manifest &manifest, bool named,
                                          const std::string &conversion,
                                          const std::string &basePath,
                                          ThreeWayMerge::Kind kind) const
{
  Decision decision;
  decision.standing = standing(path, name, manifest, named, decision.entry);
  switch (decision.standing) {
  case fresh:
  case unedited:
    decision.outcome = replace;
    return decision;
  case notRegular:
    decision.outcome = refuse;
    return decision;
  case usersOwn:
    decision.outcome = overwrite_ ? replaceWithCopy : refuse;
    return decision;
  case edited:
    break;
  }
  decision.outcome = overwrite_ ? replaceWithCopy : refuse;
  // Without a base (a manifest of before them), nothing tells the user's
  // edits from the source's changes.
  std::string base;
  if (!resolvedConflict(path, name, manifest, *decision.entry, base)
      && !trustedBase(*decision.entry, basePath, base))
    return decision;
  if (readFile(conversion, maxFileBytes, decision.conversion) != 0)
    return decision;
  // The source did not change: a merge gives the edited file, and only
  // -x overwrite-edited alone asks to replace it.
  if (decision.conversion == base && (merge_ || !overwrite_)) {
    decision.outcome = keep;
    decision.bytes.swap(base);
    return decision;
  }
  if (!merge_)
    return decision;
  decision.bytes.swap(base);
  mergeInto(decision, path, kind);
  return decision;
}

// The edited file at `path` and the new conversion, from the base in
// `decision.bytes`.
void EditedFiles::mergeInto(Decision &decision, const std::string &path,
                            ThreeWayMerge::Kind kind) const
{
  std::string ours, result;
  int error = readFile(path, maxFileBytes, ours);
  ThreeWayMerge::Result how = ThreeWayMerge::conflicted;
  if (error != 0)
    decision.why = "it cannot be read";
  else
    how = ThreeWayMerge::merge(decision.bytes, ours, decision.conversion, kind, result,
                               decision.why);
  if (how == ThreeWayMerge::clean) {
    decision.outcome = merged;
    decision.bytes.swap(result);
  }
  else if (!overwrite_)
    decision.outcome = conflict;
}

} // namespace trexl
