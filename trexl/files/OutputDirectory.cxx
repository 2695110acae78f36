#include "files/OutputDirectory.h"

#include "files/Paths.h"
#include "files/PendingFiles.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace trexl {

namespace {

const char conversionSuffix[] = ".new";
const char baseSuffix[] = ".base";

// The output whose conflict file `name` is ("ch1.xml.new": "ch1.xml"), or
// empty.
std::string conflictOutput(const std::string &name)
{
  for (const char *suffix : { conversionSuffix, baseSuffix }) {
    size_t n = std::char_traits<char>::length(suffix);
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
      return name.substr(0, name.size() - n);
  }
  return std::string();
}

// The output whose base `name` is (".trexl/base/ch1.xml": "ch1.xml"), or
// empty.
std::string baseOutput(const std::string &name)
{
  const std::string prefix = Manifest::baseName("");
  return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : "";
}

} // namespace

void OutputDirectory::read(const std::string &dir)
{
  given_ = dir;
  dir_ = fullPath(dir);
  status_ = previous_.read(dir_);
}

bool OutputDirectory::contains(const std::string &path) const
{
  std::string full = fullPath(path);
  return !dir_.empty() && !full.empty() && full != dir_ && pathWithin(full, dir_);
}

std::string OutputDirectory::nameOf(const std::string &path) const
{
  return fullPath(path).substr(dir_ == "/" ? 1 : dir_.size() + 1);
}

bool OutputDirectory::settle(PendingFiles &files, CommitFailure &failure, CommitReport &report)
{
  const size_t n = files.files().size();
  for (size_t i = 0; i < n; i++) {
    const PendingFiles::File &file = files.files()[i];
    if (file.inDirectory && file.role == Manifest::output && !file.numbered)
      decide(files, i, failure, report);
  }
  if (!failure.editedFiles.empty() || !failure.usersFiles.empty() || !failure.notFiles.empty()) {
    failure.kind = CommitFailure::edited;
    return false;
  }
  // Each output put in place has its base: the bytes trexl wrote (copied,
  // never linked: an edit in place would change both).
  for (size_t i = 0; i < n; i++) {
    const PendingFiles::File file = files.files()[i];
    std::string name = file.inDirectory ? nameOf(file.final) : "";
    if (!file.inDirectory || file.role != Manifest::output || based_.count(name))
      continue;
    if (!files.add(path(Manifest::baseName(name)), Manifest::base, 0, &file.temp, false)) {
      failure.file = path(Manifest::baseName(name));
      failure.error = errno;
      return false;
    }
  }
  carryPrevious(files);
  return true;
}

void OutputDirectory::decide(PendingFiles &files, size_t i, CommitFailure &failure,
                             CommitReport &report)
{
  const PendingFiles::File file = files.files()[i];
  std::string name = nameOf(file.final);
  decided_.insert(name);
  EditedFiles::Decision decision
    = edits_.decide(file.final, name, previous_, file.document, file.temp,
                    path(Manifest::baseName(name)), file.kind);
  // What stood there goes on in the new set (kept, merged, copied).
  if (decision.standing == EditedFiles::edited || decision.standing == EditedFiles::usersOwn)
    accounted_.insert(name);
  switch (decision.outcome) {
  case EditedFiles::replace:
    break;
  case EditedFiles::refuse:
    (decision.standing == EditedFiles::edited     ? failure.editedFiles
     : decision.standing == EditedFiles::usersOwn ? failure.usersFiles
                                                  : failure.notFiles)
      .push_back(file.final);
    break;
  case EditedFiles::replaceWithCopy: {
    std::string copy = path(Manifest::copyName(name));
    if (files.add(copy, Manifest::copy, 0, &file.final, true))
      report.copies.push_back({ file.final, copy });
    else
      failure.notFiles.push_back(copy);
    break;
  }
  case EditedFiles::keep:
    report.kept.push_back(file.final);
    keepPrevious(files, i, name, decision.bytes);
    break;
  case EditedFiles::merged:
    if (!file.mark.empty()
        && decision.bytes.compare(0, file.markAt, decision.conversion, 0, file.markAt) == 0)
      decision.bytes.insert(file.markAt, file.mark);
    // Its base is the new conversion.
    files.replaceContent(i, &decision.bytes, 0, false);
    files.add(path(Manifest::baseName(name)), Manifest::base, &decision.conversion, 0, false);
    based_.insert(name);
    report.merged.push_back(file.final);
    break;
  case EditedFiles::conflict:
    addConflict(files, i, name, decision, report);
    break;
  }
}

// The file the user left at the final name of the pending file `i` stays
// (linked in its place, or copied), with `base` as its base.
void OutputDirectory::keepPrevious(PendingFiles &files, size_t i, const std::string &name,
                                   const std::string &base)
{
  const std::string final = files.files()[i].final;
  files.replaceContent(i, 0, &final, true);
  files.add(path(Manifest::baseName(name)), Manifest::base, &base, 0, false);
  based_.insert(name);
}

// The edited file stays as it is, the base too; the new conversion and the
// base go beside it, where merge tools take them.
void OutputDirectory::addConflict(PendingFiles &files, size_t i, const std::string &name,
                                  const EditedFiles::Decision &decision, CommitReport &report)
{
  const std::string final = files.files()[i].final;
  CommitReport::Conflict conflict{ final, final + conversionSuffix, final + baseSuffix,
                                   decision.why };
  conflicted_.insert(name);
  for (const std::string *at : { &conflict.conversion, &conflict.base }) {
    const Manifest::Entry *entry = previous_.find(nameOf(*at));
    struct stat status;
    // A file of the user's own at that name is not replaced.
    if (lstat(at->c_str(), &status) == 0 && (!entry || entry->role != Manifest::conflict)) {
      report.conflicts.push_back(conflict);
      report.conflicts.back().why = "\"" + *at + "\" is the user's own";
      keepPrevious(files, i, name, decision.bytes);
      return;
    }
  }
  files.add(conflict.conversion, Manifest::conflict, &decision.conversion, 0, false);
  files.add(conflict.base, Manifest::conflict, &decision.bytes, 0, false);
  keepPrevious(files, i, name, decision.bytes);
  report.conflicts.push_back(conflict);
}

// What the previous run listed and this one does not write: file by file,
// it stays, and so does its entry; in a set switched in one step, what
// must not be lost goes into the new set (an edited output with its base,
// the copies, unresolved conflict files) and the rest goes with the old.
// Conflict files of an output this run settled are resolved: removed.
void OutputDirectory::carryPrevious(PendingFiles &files)
{
  std::set<std::string> written, carriedOutputs;
  for (const PendingFiles::File &file : files.files())
    if (file.inDirectory)
      written.insert(nameOf(file.final));
  for (int pass = 0; pass < 2; pass++)
    for (const Manifest::Entry &entry : previous_.entries()) {
      // Bases after their outputs.
      std::string output = baseOutput(entry.name);
      if (entry.role == Manifest::directory || written.count(entry.name)
          || (pass == 0) == (entry.role == Manifest::base && !output.empty()))
        continue;
      std::string at = path(entry.name);
      struct stat status;
      if (lstat(at.c_str(), &status) != 0)
        continue;
      std::string resolves = entry.role == Manifest::conflict ? conflictOutput(entry.name) : "";
      if (!resolves.empty() && decided_.count(resolves) && !conflicted_.count(resolves)) {
        resolved_.push_back(entry.name);
        accounted_.insert(entry.name);
        continue;
      }
      Manifest::Entry carried = carriedEntry(entry, at, status);
      if (!set_.active()) {
        carried_.push_back(carried);
        continue;
      }
      const Manifest::Entry *listed;
      bool edited = entry.role == Manifest::output
                    && EditedFiles::standing(at, entry.name, previous_, false, listed)
                         == EditedFiles::edited;
      if (!(edited || entry.role == Manifest::copy || entry.role == Manifest::conflict
            || (entry.role == Manifest::base && carriedOutputs.count(output))))
        continue;
      if (!files.add(at, entry.role, 0, &at, true))
        continue;
      accounted_.insert(entry.name);
      if (edited)
        carriedOutputs.insert(entry.name);
      carriedBases_[entry.name] = carried;
    }
}

// The entry of a file carried on (`previous`, at `at` now): as it is now,
// with the base the previous entry names. One edited since without a base
// (a manifest of version 2) keeps a base hash that is none of its own, so
// that the next run still takes it for edited (and finds no base).
Manifest::Entry OutputDirectory::carriedEntry(const Manifest::Entry &previous,
                                              const std::string &at, const struct stat &status)
{
  Manifest::Entry entry = previous;
  bool edited = !Manifest::matches(previous, at, status, false);
  if (!Manifest::describe(at, previous.name, previous.role, entry))
    return previous;
  if (!previous.hasBase && edited && previous.role == Manifest::output) {
    entry.hasBase = true;
    entry.baseHash = ~entry.hash;
  }
  return entry;
}

std::vector<Manifest::Entry> OutputDirectory::entries(const PendingFiles &files,
                                                      bool inSibling) const
{
  std::map<std::string, Manifest::Entry> byName;
  // Copies after what they copy, whose hash they take.
  for (int copies = 0; copies < 2; copies++)
    for (const PendingFiles::File &file : files.files()) {
      if (!file.inDirectory || file.copyOf.empty() != (copies == 0))
        continue;
      std::string name = nameOf(file.final);
      std::string at = inSibling && file.inSet ? set_.inSibling(file.final) : file.final;
      auto copied = copies ? byName.find(nameOf(file.copyOf)) : byName.end();
      Manifest::Entry entry;
      if (Manifest::describe(at, name, file.role, entry,
                             copied != byName.end() ? &copied->second.hash : 0))
        byName[name] = entry;
    }
  // An output's base: what a carried entry says, or the hash of its base.
  for (auto &item : byName) {
    Manifest::Entry &entry = item.second;
    if (entry.role != Manifest::output)
      continue;
    auto carried = carriedBases_.find(entry.name);
    auto base = byName.find(Manifest::baseName(entry.name));
    entry.hasBase = carried != carriedBases_.end() ? carried->second.hasBase : base != byName.end();
    entry.baseHash = carried != carriedBases_.end() ? carried->second.baseHash
                     : base != byName.end()         ? base->second.hash
                                                    : 0;
  }
  for (const Manifest::Entry &entry : carried_)
    byName.emplace(entry.name, entry);
  // The directories on the way.
  std::string root = inSibling && set_.active() ? set_.inSibling(dir_) : dir_;
  std::vector<std::string> names;
  for (const auto &item : byName)
    names.push_back(item.first);
  for (const std::string &name : names)
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      std::string dir = name.substr(0, slash);
      Manifest::Entry entry;
      if (!byName.count(dir) && Manifest::describe(root + "/" + dir, dir, Manifest::directory, entry))
        byName[dir] = entry;
    }
  std::vector<Manifest::Entry> result;
  for (auto &item : byName)
    result.push_back(item.second);
  return result;
}

bool OutputDirectory::finishInPlace(const PendingFiles &files)
{
  for (const std::string &name : resolved_) {
    const Manifest::Entry *entry = previous_.find(name);
    struct stat status;
    std::string at = path(name);
    if (entry && lstat(at.c_str(), &status) == 0 && Manifest::matches(*entry, at, status, true))
      unlink(at.c_str());
  }
  std::string temp = path(std::string(Manifest::fileName) + ".trexl-new");
  if (!Manifest::write(temp, entries(files, false))) {
    unlink(temp.c_str());
    return false;
  }
  return rename(temp.c_str(), path(Manifest::fileName).c_str()) == 0;
}

} // namespace trexl
