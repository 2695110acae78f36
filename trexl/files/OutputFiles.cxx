/*
 * Opens, names and encodes the files that a conversion writes beside its document, and hands them
 * to PendingFiles under temporary names. An entity file passes through entityFilePath(),
 * fileOwner() and openEntityFile() in turn, and the URL that comes out goes to
 * declareExternalEntity(), which needs the stream that createSideFiles() made. Side files, entity
 * files and the DTD share openOutputFile(), which may change the requested path to a numbered one,
 * so callers must go on with the path it hands back. An open that fails ends in cannotOpen(),
 * which throws, so these methods don't return null streams. finish() has to run before
 * destruction, or buffered side file text is lost.
 */
#include "files/OutputFiles.h"
#include "core/Ascii.h"
#include "files/FileMessages.h"

#include "core/FatalMessage.h"
#include "text/OutputStreams.h"
#include "files/Paths.h"
#include "files/PendingFiles.h"
#include "files/SourceFiles.h"
#include "files/SystemIdUrls.h"
#include "text/XmlOutputCommon.h"

#include "CodingSystem.h"
#include "Owner.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

OutputFiles::OutputFiles(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                         const StringC &encodingName, CmdLineApp &app)
: options_(options), app_(app), outputDir_(setup.outputDir),
  documentPath_(setup.documentPath), sources_(setup.sources), pending_(*setup.pending),
  filenames_(setup.filenames ? setup.filenames : app.codingSystem()),
  encodingName_(encodingName), byteOrderMark_(0), extEnts_(0), intEnts_(0),
  extEntFile_(0), intEntFile_(0),
  names_(options, setup.outputDir && *setup.outputDir ? setup.outputDir : ".", filenames_,
         *setup.pending, app)
{
  // The initializer of names_ has already run with its own "." default, because members are
  // initialized before this body. The two defaults must stay the same, or entity names would be
  // placed below another directory than the side files.
  if (!outputDir_ || !*outputDir_)
    outputDir_ = ".";
  // XML requires a byte order mark of UTF-16 entities: the encodings that
  // take two bytes for "<".
  if (encodingName_.size() > 0) {
    // The width is measured, not looked up by name: "<" comes out as one byte in an ASCII-based
    // encoding and no mark is set, while two bytes set it. The flag can therefore be true only
    // when encodingName_ is not empty, which textDeclaration() relies on.
    Owner<Encoder> encoder(app_.outputCodingSystem()->makeEncoder());
    MemoryOutputByteStream bytes;
    const Char lt = '<';
    encoder->output(&lt, 1, &bytes);
    bytes.flush();
    byteOrderMark_ = bytes.bytes().size() == 2;
  }
}

OutputFiles::~OutputFiles()
{
  // Each character stream goes before the byte stream it was built over, so that it does not
  // outlive its target. Deleting null is harmless for side files that were not created.
  delete extEnts_;
  delete extEntFile_;
  delete intEnts_;
  delete intEntFile_;
}

void OutputFiles::finish()
{
  // The character streams are flushed first, because they still pass bytes to the files that the
  // second loop closes.
  for (OutputCharStream *s : { extEnts_, intEnts_ })
    if (s)
      s->flush();
  for (CheckedOutputByteStream *file : { extEntFile_, intEntFile_ })
    if (file)
      file->close();
}

void OutputFiles::abandon(const std::string &temp)
{
  pending_.abandon(temp);
}

CheckedOutputByteStream *OutputFiles::rewriteFile(const std::string &temp, int &readFd)
{
  // Rewritten as a document of its own (-x xinclude).
  pending_.setKind(temp, trexl::ThreeWayMerge::document);
  int fd = pending_.reopen(temp, readFd);
  if (fd < 0) {
    // The error is saved before close(), which may overwrite errno and so make the message give
    // the wrong reason.
    int error = errno;
    if (readFd >= 0)
      close(readFd);
    cannotOpen(app_, pathToStringC(temp), error);
  }
  return new CheckedOutputByteStream(fd, pathToStringC(temp), &app_);
}

// A side file exists only where its kind of entity is not expanded. Otherwise its stream stays
// null and its path empty, so declareExternalEntity() may be called only when expandExternal is
// off and this has run.
void OutputFiles::createSideFiles()
{
  if (!options_.expandExternal)
    extEnts_ = createSideFile("extEntities.dtf", extEntFile_, extEntsPath_);
  if (!options_.expandInternal)
    intEnts_ = createSideFile("intEntities.dtf", intEntFile_, intEntsPath_);
}

// Both `file` and `path` refer to members of the object. openOutputFile() may number `path`, and
// the references written later must name the file as numbered, so the path is not rebuilt from
// `name`.
OutputCharStream *OutputFiles::createSideFile(const char *name, CheckedOutputByteStream *&file,
                                              std::string &path)
{
  path = outputDir_;
  path += '/';
  path += name;
  maybeCreateDirectories(trexl::dirName(path));
  std::string temp;
  file = openOutputFile(path, temp);
  pending_.setKind(temp, trexl::ThreeWayMerge::declarations);
  OutputCharStream *s = makeStream(file);
  writeFileHeader(*s, false);
  s->flush();
  return s;
}

CheckedOutputByteStream *OutputFiles::openOutputFile(std::string &path, std::string &temp)
{
  // Written under a temporary name and put in place when the run is
  // complete; never through a link planted at the name. Without
  // overwriting, the numbered name is claimed, so that two runs cannot
  // both take it.
  const std::string base(path);
  int fd;
  // openNumbered() changes `path`, so `base` keeps the name asked for. EEXIST here means that no
  // numbered name was free, which has its own message naming the original path. When overwriting,
  // mayWrite() throws before anything is opened if the path is the document or a source.
  if (!options_.overwrite) {
    fd = pending_.openNumbered(path, false, temp);
    if (fd < 0 && errno == EEXIST)
      fatal(app_, FileMessages::tooManyOutputFiles, pathToStringC(base));
  }
  else {
    mayWrite(path, true);
    fd = pending_.open(path, false, false, temp);
  }
  // Taken after the open, so that messages and the stream carry the numbered name where one was
  // chosen.
  StringC name(pathToStringC(path));
  if (fd < 0)
    cannotOpen(app_, name, errno);
  return new CheckedOutputByteStream(fd, name, &app_);
}

// Expects the errno value of the failed open, passed in by the caller because later calls can
// change errno. For open(), ELOOP is also the result of refusing to follow a symbolic link, and
// ENXIO that of a pipe without a reader, hence the special messages.
void OutputFiles::cannotOpen(CmdLineApp &app, const StringC &name, int error)
{
  if (error == EISDIR)
    app.message(FileMessages::outputIsDirectory, StringMessageArg(name));
  else if (error == ELOOP)
    app.message(FileMessages::outputIsLink, StringMessageArg(name));
  else if (error == ENXIO)
    app.message(FileMessages::outputIsPipe, StringMessageArg(name));
  else
    app.message(FileMessages::cannotOpenOutputFile, StringMessageArg(name),
                StringMessageArg(app.convertInput(strerror(error))));
  throw trexl::FatalError();
}

void OutputFiles::declareExternalEntity(const StringC &name, const StringC &declPath)
{
  *extEnts_ << "<!ENTITY " << name << " SYSTEM \"" << declPath << "\">";
  extEnts_->put(RE);
  extEnts_->flush();
}

StringC OutputFiles::referenceFrom(const std::string &path, const std::string &dir)
{
  return SystemIdUrls::pathToUrl(trexl::relativePath(path, dir));
}

void OutputFiles::writeSideFileReferences(OutputCharStream &os, const std::string *fromDir)
{
  // The paths are held by reference and read at the call, so createSideFiles() must have filled
  // them in for the files that are wanted.
  const struct {
    bool wanted;
    const char *entity;
    const std::string &path;
  } sideFiles[] = { { options_.pullsInExternalEntities, "external-entities", extEntsPath_ },
                    { options_.pullsInInternalEntities, "internal-entities", intEntsPath_ } };
  for (const auto &side : sideFiles) {
    if (!side.wanted)
      continue;
    // Declaration and reference go on lines of their own, such as <!ENTITY % external-entities
    // SYSTEM "extEntities.dtf"> followed by %external-entities; on the next.
    os << "<!ENTITY % " << side.entity << " SYSTEM \""
       << (fromDir ? referenceFrom(side.path, *fromDir) : sideFileReference(side.path)) << "\">";
    os.put(RE);
    os << "%" << side.entity << ";";
    os.put(RE);
  }
}

bool OutputFiles::readBack(int fd, const std::string *bytes, const StringC &start,
                           const std::function<void(const StringC &)> &each)
{
  // Written most significant byte first (the library decodes UTF-16 the
  // other way round by default).
  Owner<Decoder> decoder(app_.outputCodingSystem()->makeDecoder(0));
  // Holds the bytes that the decoder could not use yet. If a chunk ends after the first byte of a
  // two-byte character, that byte stays here and is joined by the next chunk, so chunk boundaries
  // may fall anywhere.
  std::string undecoded;
  std::vector<Char> chars;
  bool atStart = true;
  auto decode = [&](const char *p, size_t n) {
    undecoded.append(p, n);
    // One character per byte is the most that is allowed for, so the buffer is sized by the bytes
    // waiting, including those left over.
    chars.resize(undecoded.size());
    const char *rest;
    size_t count = decoder->decode(chars.data(), undecoded.data(), undecoded.size(), &rest);
    // Every line feed in the file is a record end: the text's own are
    // character references there.
    for (size_t c = 0; c < count; c++)
      if (chars[c] == LF)
        chars[c] = RE;
    // `start` is looked for in the first decoded chunk only, and after line feeds have become
    // record ends, so it must itself contain RE where the file has a line feed. If it does not
    // match, nothing is skipped. `each` may receive an empty string, for example when the chunk
    // held just `start`.
    size_t skip = 0;
    if (atStart && start.size() > 0 && count >= start.size()
        && StringC(chars.data(), start.size()) == start)
      skip = start.size();
    atStart = false;
    each(StringC(chars.data() + skip, count - skip));
    undecoded.erase(0, rest - undecoded.data());
    return true;
  };
  if (fd >= 0)
    return trexl::readChunks(fd, decode);
  // A chunk at a time, as from a file.
  static const size_t chunk = 16384;
  // 40000 bytes are handed over as 16384, 16384 and 7232. Empty input makes no call to `each` and
  // still returns true.
  for (size_t at = 0; at < bytes->size(); at += chunk)
    decode(bytes->data() + at, std::min<size_t>(chunk, bytes->size() - at));
  return true;
}

StringC OutputFiles::sideFileReference(const std::string &path)
{
  if (!documentPath_)
    return SystemIdUrls::pathToUrl(path);
  return SystemIdUrls::pathToUrl(trexl::relativePath(path, trexl::dirName(documentPath_)));
}

StringC OutputFiles::documentName()
{
  return documentPath_ ? pathToStringC(documentPath_) : pathToStringC("standard output");
}

// A record end is a line feed in every file, as in the document.
OutputCharStream *OutputFiles::makeStream(OutputByteStream *bytes)
{
  // The caller deletes the returned stream. UTF-8 can represent every character, so only the other
  // branch sets an escaper, for characters that the chosen encoding lacks.
  if (encodingName_.size() == 0)
    return new Utf8OutputCharStream(bytes, true);
  OutputCharStream *s = new RecordOutputCharStream(
    new EncodeOutputCharStream(bytes, app_.outputCodingSystem()));
  s->setEscaper(escape);
  return s;
}

void OutputFiles::writeFileHeader(OutputCharStream &s, bool declareUtf8)
{
  // An empty declaration means UTF-8. Only then does `declareUtf8` matter, and without it the file
  // begins directly with the comment, as the side files do.
  StringC textDecl(textDeclaration());
  if (textDecl.size() > 0)
    s << textDecl;
  else if (declareUtf8)
    s << "<?xml encoding=\"UTF-8\"?>";
  if (textDecl.size() > 0 || declareUtf8)
    s.put(RE);
  s << "<!-- This file automatically generated by trexl -->";
  s.put(RE);
}

StringC OutputFiles::encodingLabel() const
{
  StringC label(encodingName_);
  if (label.size() == 0)
    appendAscii(label, "UTF-8");
  return label;
}

StringC OutputFiles::xmlDeclaration()
{
  StringC decl;
  if (byteOrderMark_)
    decl += Char(0xFEFF);
  appendAscii(decl, "<?xml version=\"1.0\" encoding=\"");
  if (encodingName_.size() > 0)
    decl += encodingName_;
  else
    appendAscii(decl, "UTF-8");
  appendAscii(decl, "\"?>");
  return decl;
}

StringC OutputFiles::textDeclaration()
{
  // For UTF-8 the result is completely empty, since the byte order mark is set only together with
  // an encoding name. writeFileHeader() depends on this when it tests the size.
  StringC decl;
  if (byteOrderMark_)
    decl += Char(0xFEFF);
  if (encodingName_.size() > 0) {
    appendAscii(decl, "<?xml encoding=\"");
    decl += encodingName_;
    appendAscii(decl, "\"?>");
  }
  return decl;
}

bool OutputFiles::mayWrite(const std::string &path, bool report)
{
  // With `report` a refusal throws, so false is returned only to callers that passed false and can
  // choose another name. Without a source list, only the document is protected.
  if (pending_.isDocumentFile(path)) {
    if (report) {
      app_.message(FileMessages::overwritesDocument, StringMessageArg(pathToStringC(path)),
                   StringMessageArg(documentName()));
      throw trexl::FatalError();
    }
    return false;
  }
  if (const std::string *source = sources_ ? sources_->find(path) : 0) {
    if (report) {
      app_.message(FileMessages::overwritesSource, StringMessageArg(pathToStringC(path)),
                   StringMessageArg(pathToStringC(*source)));
      throw trexl::FatalError();
    }
    return false;
  }
  return true;
}

bool OutputFiles::inOutputSet(const std::string &path) const
{
  return pending_.inOutputSet(path);
}

std::string OutputFiles::writeDtdFile(const std::string &path, const std::string &bytes,
                                      const std::string &base)
{
  // openOutputFile() may number this copy, and the base below must be named after the file really
  // written, not after `path`.
  std::string final(path);
  maybeCreateDirectories(trexl::dirName(path));
  std::string temp;
  CheckedOutputByteStream *file = openOutputFile(final, temp);
  pending_.setKind(temp, trexl::ThreeWayMerge::declarations);
  writeAllBytes(*file, bytes.data(), bytes.size());
  file->close();
  delete file;
  if (!inKeptDirectory(final))
    addBeside(besideName(final, trexl::Manifest::base), trexl::Manifest::base, &base);
  return final;
}

void OutputFiles::markMerges(const std::string &path, size_t at, const std::string &mark)
{
  pending_.setMergeMark(path, at, mark);
}

bool OutputFiles::inKeptDirectory(const std::string &path) const
{
  return pending_.inKeptDirectory(path);
}

std::string OutputFiles::besideName(const std::string &path, trexl::Manifest::Role role)
{
  // "x/doc.dtd" gives "x/.trexl/base/doc.dtd", and a bare "doc.dtd" gives ".trexl/base/doc.dtd"
  // without a directory in front. Roles other than copy are treated as base.
  std::string name = trexl::baseName(path);
  std::string hidden = role == trexl::Manifest::copy ? trexl::Manifest::copyName(name)
                                                     : trexl::Manifest::baseName(name);
  return path.find('/') == std::string::npos ? hidden : trexl::dirName(path) + "/" + hidden;
}

void OutputFiles::addBeside(const std::string &path, trexl::Manifest::Role role,
                            const std::string *bytes)
{
  if (!pending_.add(path, role, bytes, 0, false))
    cannotOpen(app_, pathToStringC(path), errno);
}

trexl::CommitReport &OutputFiles::report()
{
  return pending_.report();
}

std::string OutputFiles::stringCToPath(const StringC &name)
{
  String<char> converted = app_.codingSystem()->convertOut(name);
  std::string path(converted.data(), converted.size());
  // The converted name can end in a terminating NUL. Left in, it would become part of the
  // std::string, so comparisons with other paths would fail and anything appended would follow the
  // NUL.
  if (!path.empty() && path[path.size() - 1] == '\0')
    path.resize(path.size() - 1);
  return path;
}

StringC OutputFiles::pathToStringC(const std::string &path)
{
  return app_.codingSystem()->convertIn(path.c_str());
}




std::string OutputFiles::entityFilePath(const StringC &systemId, const StringC &entity)
{
  std::string path = names_.place(systemId, entity);
  maybeCreateDirectories(trexl::dirName(path));
  EntityFileNames::convertSuffix(path);
  return path;
}

const StringC *OutputFiles::fileOwner(std::string &path, const StringC &entity,
                                      const StringC &systemId, const std::string &source)
{
  return names_.owner(path, entity, systemId, source);
}

CheckedOutputByteStream *OutputFiles::openEntityFile(std::string &path, const StringC &entity,
                                                     const StringC &systemId,
                                                     const std::string &source,
                                                     StringC &declPath, std::string &finalPath)
{
  // The name is recorded as requested, before any numbering, so that a later entity leading to the
  // same path is matched with this one. For the URL, finalPath must begin with outputDir_ and a
  // slash: with "out", "out/ents/a.xml" is cut after four characters and becomes "./ents/a.xml".
  std::string made(path);
  finalPath = path;
  CheckedOutputByteStream *file = openOutputFile(finalPath, path);
  // The declaration names the file's final name, numbered or not, relative
  // to the side file that holds it (XML resolves it from there).
  declPath = SystemIdUrls::pathToUrl("./" + finalPath.substr(strlen(outputDir_) + 1));
  // Reached only after a successful open, so a failed one leaves no owner behind.
  names_.made(made, entity, systemId, source);
  return file;
}

// In memory where the system allows it, else in the output directory.
CheckedOutputByteStream *OutputFiles::openScratchFile(int &readFd)
{
  // Serves as the mkstemp() template, which must be writable and end in the X's, and as the name
  // in messages even when the file is in memory.
  std::string name(outputDir_);
  name += "/.trexl-XXXXXX";
  int fd = memfd_create("trexl-reference", MFD_CLOEXEC);
  // Unlinked at once: the file lives on through its descriptors and disappears when the last is
  // closed, even if the run ends early.
  if (fd < 0 && (fd = mkstemp(&name[0])) >= 0)
    unlink(name.c_str());
  if (fd < 0)
    cannotOpen(app_, pathToStringC(name), errno);
  // A duplicated descriptor shares its file offset with the first, so reading or seeking through
  // one moves the other. Writing should be complete and flushed before reading back begins.
  readFd = dup(fd);
  return new CheckedOutputByteStream(fd, pathToStringC(name), &app_);
}


int OutputFiles::maybeCreateDirectories(const std::string &path)
{
  std::vector<std::string> failed;
  bool made = pending_.makeOutputDirectories(path, failed);
  // Failed levels are reported here but do not end the run. The callers in this class ignore the
  // result and leave it to the following open to fail if the directory is really missing.
  for (size_t i = 0; i < failed.size(); i++)
    app_.message(FileMessages::cannotCreateDirectory,
                 StringMessageArg(pathToStringC(failed[i])));
  return made ? 0 : -1;
}


#ifdef SP_NAMESPACE
}
#endif
