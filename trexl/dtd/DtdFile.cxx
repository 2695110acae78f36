#include "dtd/DtdFile.h"
#include "dtd/DtdMessages.h"

#include "core/Ascii.h"
#include "core/Fatal.h"
#include "core/FatalMessage.h"
#include "core/Fnv.h"
#include "dtd/DtdFingerprint.h"
#include "dtd/ExternalSubset.h"
#include "files/FileMessages.h"
#include "files/OutputFiles.h"
#include "files/Paths.h"
#include "files/PendingFiles.h"
#include "files/ThreeWayMerge.h"
#include "text/OutputStreams.h"
#include "text/XmlOutputCommon.h"

#include "Dtd.h"
#include "ElementType.h"
#include "ExtendEntityManager.h"
#include "MessageArg.h"
#include "Notation.h"
#include "Owner.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

// A file of -t larger than this is none that trexl wrote.
const size_t maxDtdFileSize = size_t(1) << 26;

bool isRegularOrAbsent(const std::string &path)
{
  struct stat status;
  return lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
}

// The file that a location inside the DOCTYPE's external subset was read
// from, as it was found; empty when the location is elsewhere.
StringC externalSubsetStorage(const Location &loc)
{
  for (const Location *l = &loc; !l->origin().isNull(); l = &l->origin()->parent()) {
    const Entity *entity = l->origin()->entity();
    if (entity && entity->declType() == EntityDecl::doctype) {
      StorageObjectLocation found;
      if (ExtendEntityManager::externalize(l->origin()->externalInfo(), l->index(), found))
        return found.actualStorageId;
      break;
    }
  }
  return StringC();
}

} // namespace

DtdFile::DtdFile(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                 DeclarationWriter &declarations, OutputFiles &files, QuietMessenger &mgr,
                 CmdLineApp &app)
: options_(options), path_(setup.dtdFile ? setup.dtdFile : ""),
  shape_(setup.dtdFlags + "\ntrexl " TREXL_VERSION), flags_(app.convertInput(setup.dtdFlags.c_str())),
  parser_(setup.parser), declarations_(declarations), files_(files), mgr_(mgr), app_(app)
{
}

std::string DtdFile::write(const Dtd &dtd, DtdDeclarations &internal)
{
  DtdFileHeader ours = headerFor(dtd);
  ours.fingerprint = DtdFingerprint::of(dtd, DtdConverter::externalSubset, shape_);
  // A file that holds what this document's DTD converts to already.
  std::string path(path_);
  if (findMatching(path, ours)) {
    declarations_.writeValidating(dtd, DtdConverter::internalSubset, internal);
    return path;
  }
  // What the external subset declares by itself, and what the document
  // adds to it or changes.
  ExternalSubset external(*parser_, doctype_, dtd.name());
  DtdDeclarations shared, own;
  mgr_.setQuiet(true);
  declarations_.writeValidating(external.dtd(), DtdConverter::allDeclarations, shared);
  mgr_.setQuiet(false);
  declarations_.writeValidating(dtd, DtdConverter::allDeclarations, own);
  std::vector<const DtdDeclarations::Declaration *> changed;
  for (const DtdDeclarations::Declaration &declaration : own.all()) {
    const DtdDeclarations::Declaration *held = shared.find(declaration.kind, declaration.name);
    if (!held || (declaration.kind == DtdDeclarations::entity && held->text != declaration.text))
      internal.add(declaration);
    else if (held->text != declaration.text)
      changed.push_back(&declaration);
  }
  DtdFileHeader header = headerFor(dtd);
  header.fingerprint = DtdFingerprint::of(external.dtd(), DtdConverter::allDeclarations, shape_);
  if (changed.empty())
    return place(path_, header, shared, !options_.overwrite);
  // A document that changes what the file holds (a parameter entity that
  // fills a hook, DocBook's customisation) gets a file of its own, the
  // same for every document with the same changes; the shared file keeps
  // the external subset by itself.
  place(path_, header, shared, !options_.overwrite);
  DtdDeclarations file;
  internal.clear();
  mgr_.setQuiet(true);
  declarations_.writeValidating(dtd, DtdConverter::externalSubset, file);
  declarations_.writeValidating(dtd, DtdConverter::internalSubset, internal);
  mgr_.setQuiet(false);
  std::string name = place(ownFileName(changed), ours, file, false);
  app_.message(DtdMessages::ownDtdFile, StringMessageArg(files_.pathToStringC(name)),
               NumberMessageArg(changed.size()), StringMessageArg(files_.pathToStringC(path_)));
  return name;
}

// The shared file's name with a fingerprint of the declarations that a
// document changes: "conv.dtd" becomes "conv-1a2b3c4d.dtd".
std::string DtdFile::ownFileName(const std::vector<const DtdDeclarations::Declaration *> &changed)
{
  std::vector<std::string> texts;
  for (const DtdDeclarations::Declaration *declaration : changed) {
    String<char> text = app_.codingSystem()->convertOut(declaration->text);
    texts.push_back(std::string(DtdDeclarations::keyword(declaration->kind)) + '\0'
                    + std::string(text.data(), text.size()));
  }
  std::sort(texts.begin(), texts.end());
  trexl::Fnv1a fnv;
  for (const std::string &text : texts)
    fnv.addBytes(text.data(), text.size() + 1);
  char suffix[16];
  snprintf(suffix, sizeof(suffix), "-%08llx", (unsigned long long)(fnv.value() & 0xffffffffu));
  std::string dir = trexl::dirName(path_), base = trexl::baseName(path_);
  size_t dot = base.rfind('.');
  base.insert(dot == std::string::npos || dot == 0 ? base.size() : dot, suffix);
  return path_.find('/') == std::string::npos ? base : dir + "/" + base;
}

// The identifiers of the document's external subset and this run's flags.
DtdFileHeader DtdFile::headerFor(const Dtd &dtd)
{
  DtdFileHeader header;
  if (!doctype_.isNull()) {
    if (const StringC *pubId = doctype_->publicIdPointer())
      header.publicId = *pubId;
  }
  header.systemId = externalSubsetFile(dtd);
  if (header.systemId.size() == 0 && !doctype_.isNull() && doctype_->systemIdPointer())
    header.systemId = *doctype_->systemIdPointer();
  header.flags = flags_;
  return header;
}

// The file the external subset was read from: absolute as the catalog
// gave it, else relative to the DTD file's directory.
StringC DtdFile::externalSubsetFile(const Dtd &dtd)
{
  Dtd::ConstElementTypeIter iter(dtd.elementTypeIter());
  for (const ElementType *type = iter.next(); type; type = iter.next()) {
    if (!type->definition() || type->definition()->undefined())
      continue;
    StringC found = externalSubsetStorage(type->definition()->location());
    if (found.size() == 0)
      continue;
    std::string path = files_.stringCToPath(found);
    if (!path.empty() && path[0] != '/')
      path = trexl::relativePath(path, trexl::dirName(path_));
    return files_.pathToStringC(path);
  }
  return StringC();
}

// Whether the file at `path` has the header `ours` (fingerprint and all).
bool DtdFile::matches(const std::string &path, const DtdFileHeader &ours)
{
  std::string bytes;
  DtdFileHeader theirs;
  return isRegularOrAbsent(path) && !files_.inOutputSet(path)
         && trexl::readStart(path, DtdFileHeader::maxSize, bytes) == 0
         && DtdFileHeader::read(bytes, theirs) && theirs.sameDtd(ours) && theirs.sameFlags(ours)
         && theirs.fingerprint == ours.fingerprint;
}

// The file, or with -x no-overwrite the first numbered one, that holds
// what `ours` says; `path` becomes its name.
bool DtdFile::findMatching(std::string &path, const DtdFileHeader &ours)
{
  if (options_.overwrite)
    return matches(path, ours);
  return trexl::firstNumberedName(path, [&](const std::string &name) {
    return matches(name, ours);
  });
}

// The text declaration, the line that says who wrote the file, and the
// header, in the output encoding.
std::string DtdFile::headerBytes(const DtdFileHeader &header)
{
  MemoryOutputByteStream bytes;
  Owner<OutputCharStream> stream(files_.makeStream(&bytes));
  files_.writeFileHeader(*stream, true);
  *stream << header.text();
  stream->flush();
  return bytes.bytes();
}

std::string DtdFile::declarationBytes(const DtdDeclarations &declarations)
{
  MemoryOutputByteStream bytes;
  Owner<OutputCharStream> stream(files_.makeStream(&bytes));
  declarations.writeTo(*stream);
  stream->flush();
  return bytes.bytes();
}

// The line that says a file holds the user's edits, in the output encoding.
std::string DtdFile::editedLine()
{
  MemoryOutputByteStream line;
  Owner<OutputCharStream> stream(files_.makeStream(&line));
  *stream << "<!-- edited: this file holds changes made to it, merged with the conversion -->";
  stream->put(RE);
  stream->flush();
  return line.bytes();
}

static uint64_t hashOf(const char *p, size_t n)
{
  trexl::Fnv1a fnv;
  fnv.addBytes(p, n);
  return fnv.value();
}

// Writes the file at `path` unless a file there holds it already (or an
// edited one of the same header: the user's edits of it stand), or may not
// be replaced, or, `numbered` (-x no-overwrite), at the first numbered name
// that is free or holds it; returns the name.
std::string DtdFile::place(const std::string &at, DtdFileHeader &header,
                           const DtdDeclarations &declarations, bool numbered)
{
  std::string body = declarationBytes(declarations);
  header.declarations = hashOf(body.data(), body.size());
  std::string bytes = headerBytes(header) + body;
  auto holds = [&](const std::string &name) {
    std::string held;
    DtdFileHeader theirs;
    return isRegularOrAbsent(name) && !files_.inOutputSet(name)
           && trexl::readFile(name, maxDtdFileSize, held) == 0
           && (held == bytes
               || (DtdFileHeader::read(held, theirs) && theirs.sameDtd(header)
                   && theirs.sameFlags(header) && theirs.fingerprint == header.fingerprint));
  };
  std::string path(at);
  if (!numbered) {
    if (holds(path))
      return path;
    std::string edited, written;
    DtdFileHeader theirs;
    if (replaceable(path, header, edited, theirs)) {
      written = settleEdited(path, edited, theirs, bytes, bytes.size() - body.size());
      if (written.empty())
        return path;
      // Merged, it holds the edits; its base is the conversion.
      return files_.writeDtdFile(path, written, bytes);
    }
  }
  else {
    if (!trexl::firstNumberedName(path, [&](const std::string &name) {
          return holds(name) || (trexl::isFreeName(name) && files_.mayWrite(name, false));
        }))
      fatal(app_, FileMessages::tooManyOutputFiles, files_.pathToStringC(path));
    if (holds(path))
      return path;
  }
  std::string final = files_.writeDtdFile(path, bytes, bytes);
  files_.markMerges(final, bytes.size() - body.size(), editedLine());
  return final;
}

// Ends the run unless the file at `path` may be replaced by one with the
// header `ours`: absent or not a file (which the output files judge), or
// of the same DTD and flags, and no file the run reads or writes
// otherwise. Below the output directory its manifest decides the rest.
// Returns the file's bytes when the user edited it (what follows the
// header is not what the header says), else false.
bool DtdFile::replaceable(const std::string &path, const DtdFileHeader &ours,
                          std::string &bytes, DtdFileHeader &theirs)
{
  if (!isRegularOrAbsent(path) || files_.inKeptDirectory(path) || trexl::isFreeName(path))
    return false;
  files_.mayWrite(path, true);
  StringC name(files_.pathToStringC(path));
  if (trexl::readFile(path, maxDtdFileSize, bytes) != 0 || !DtdFileHeader::read(bytes, theirs))
    fatal(app_, DtdMessages::notDtdFile, name);
  if (!theirs.sameDtd(ours)) {
    app_.message(DtdMessages::anotherDtd, StringMessageArg(name),
                 StringMessageArg(theirs.dtdName()), StringMessageArg(ours.dtdName()));
    throw trexl::FatalError();
  }
  if (!theirs.sameFlags(ours)) {
    app_.message(DtdMessages::otherFlags, StringMessageArg(name),
                 StringMessageArg(theirs.flagsName()), StringMessageArg(ours.flagsName()));
    throw trexl::FatalError();
  }
  size_t start = headerBytes(theirs).size();
  return bytes.size() < start
         || hashOf(bytes.data() + start, bytes.size() - start) != theirs.declarations;
}

// The edited file at `path` (`edited`, with the header `theirs`), for the
// new conversion `bytes`: merged with it (-x merge) from the base kept
// beside it, or replaced, a copy kept (-x overwrite-edited); otherwise the
// run ends. Returns the bytes to write; empty where the edited file stays
// (a conflict, left for the user to merge).
std::string DtdFile::settleEdited(const std::string &path, const std::string &edited,
                                  const DtdFileHeader &theirs, const std::string &bytes,
                                  size_t headerLength)
{
  StringC name(files_.pathToStringC(path));
  std::string base, merged, why;
  DtdFileHeader baseHeader;
  size_t start = headerBytes(theirs).size();
  bool trusted = trexl::readFile(files_.besideName(path, trexl::Manifest::base), maxDtdFileSize,
                                 base) == 0
                 && DtdFileHeader::read(base, baseHeader) && base.size() >= start
                 && baseHeader.fingerprint == theirs.fingerprint
                 && hashOf(base.data() + start, base.size() - start) == theirs.declarations;
  trexl::CommitReport &report = files_.report();
  if (options_.merge && trusted) {
    trexl::ThreeWayMerge::Result result = trexl::ThreeWayMerge::merge(
      base, edited, bytes, trexl::ThreeWayMerge::declarations, merged, why);
    if (result == trexl::ThreeWayMerge::clean) {
      report.merged.push_back(path);
      // After the new header: the next run takes it for trexl's file, and
      // for one that holds edits.
      if (merged.compare(0, headerLength, bytes, 0, headerLength) == 0)
        merged.insert(headerLength, editedLine());
      return merged;
    }
    if (!options_.overwriteEdited) {
      std::string conversion = path + ".new", last = path + ".base";
      files_.addBeside(conversion, trexl::Manifest::conflict, &bytes);
      files_.addBeside(last, trexl::Manifest::conflict, &base);
      report.conflicts.push_back({ path, conversion, last, why });
      return std::string();
    }
  }
  if (!options_.overwriteEdited) {
    app_.message(FileMessages::editedOutputFile, StringMessageArg(name));
    app_.message(FileMessages::editedOutputFilesKept);
    throw trexl::FatalError();
  }
  std::string copy = files_.besideName(path, trexl::Manifest::copy);
  files_.addBeside(copy, trexl::Manifest::copy, &edited);
  report.copies.push_back({ path, copy });
  return bytes;
}

#ifdef SP_NAMESPACE
}
#endif
