#include "entities/XIncludeDocuments.h"
#include "entities/ElementScan.h"
#include "entities/EntityMessages.h"
#include "entities/TextScan.h"

#include "core/Ascii.h"
#include "core/FatalMessage.h"
#include "files/OutputFiles.h"
#include "files/Paths.h"
#include "text/ContentWriter.h"
#include "text/OutputStreams.h"
#include "text/XmlOutputCommon.h"

#include "MessageArg.h"
#include "Owner.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

XIncludeDocuments::XIncludeDocuments(const XmlOutputOptions &options,
                                     const XmlOutputSetup &setup, ContentWriter &content,
                                     OutputFiles &files, CmdLineApp &app)
: options_(options), content_(content), files_(files), app_(app), dtdLoc_(setup.dtdLoc),
  dtdPubId_(setup.dtdPubId)
{
}

StringC XIncludeDocuments::fileStart()
{
  return files_.xmlDeclaration();
}

bool XIncludeDocuments::makeDocument(const StringC &name, const std::string &temp,
                                     const std::string &finalPath)
{
  ElementScan scan;
  TextScan text;
  int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  bool read = fd >= 0 && files_.readBack(fd, 0, fileStart(), [&](const StringC &chars) {
    scan.scan(chars);
    text.scan(chars);
  });
  if (fd >= 0)
    close(fd);
  if (!read)
    fatal(app_, EntityMessages::cannotReadBack, files_.pathToStringC(temp));
  const char *why = scan.verdict();
  // A text file in another encoding than UTF-8 could not hold what the
  // entity's file has as references: only ASCII is taken there.
  bool isText = why && text.isText(!files_.encodingIsUtf8());
  if (why && !isText) {
    noteReason(why, name);
    return false;
  }
  byName_[key(name)] = documents_.size();
  documents_.push_back({ temp, finalPath, scan.name(), scan.begin(), scan.end(), scan.before(),
                         scan.after(), isText });
  return true;
}

void XIncludeDocuments::noteReason(const char *why, const StringC &name)
{
  // The names of the first few are enough to find the rest.
  static const unsigned listed = 5;
  auto it = std::find_if(reasons_.begin(), reasons_.end(),
                         [why](const std::pair<const char *, Reason> &r) { return r.first == why; });
  if (it == reasons_.end()) {
    reasons_.emplace_back(why, Reason());
    it = reasons_.end() - 1;
  }
  Reason &reason = it->second;
  if (reason.count < listed) {
    if (reason.count > 0)
      appendAscii(reason.names, ", ");
    reason.names += name;
  }
  reason.count++;
}

void XIncludeDocuments::reportReasons()
{
  for (const auto &entry : reasons_) {
    const Reason &reason = entry.second;
    StringC why, names(reason.names);
    appendAscii(why, entry.first);
    if (reason.count > 5) {
      appendAscii(names, ", and ");
      appendAscii(names, std::to_string(reason.count - 5).c_str());
      appendAscii(names, " more");
    }
    app_.message(EntityMessages::entitiesNotDocuments, NumberMessageArg(reason.count),
                 StringMessageArg(why), StringMessageArg(names));
  }
}

void XIncludeDocuments::shareDocument(const StringC &name, const StringC &owner)
{
  byName_[key(name)] = byName_[key(owner)];
}

void XIncludeDocuments::writeInclude(const StringC &name, const std::string &includingFile)
{
  const Document &document = documents_[byName_[key(name)]];
  std::string dir = includingFile.empty() ? std::string(".") : trexl::dirName(includingFile);
  OutputCharStream &os = content_.os();
  // The href first, as in every include: an entity written in place has
  // its includes' hrefs rebased, found by how they begin.
  if (document.text) {
    os << "<xi:include href=\"" << OutputFiles::referenceFrom(document.file, dir)
       << "\" parse=\"text\" encoding=\"" << files_.encodingLabel()
       << "\" xmlns:xi=\"http://www.w3.org/2001/XInclude\"/>";
    return;
  }
  os << document.before << "<xi:include href=\""
     << OutputFiles::referenceFrom(document.file, dir)
     << "\" xmlns:xi=\"http://www.w3.org/2001/XInclude\"/>" << document.after;
}

void XIncludeDocuments::writeDocuments()
{
  for (const Document &document : documents_)
    if (document.text)
      writeText(document);
    else
      writeDocument(document);
  reportReasons();
}

// The entity's text alone, as a text include reads it.
void XIncludeDocuments::writeText(const Document &document)
{
  int readFd;
  Owner<CheckedOutputByteStream> file(files_.rewriteFile(document.temp, readFd));
  bool read;
  {
    Owner<OutputCharStream> os(files_.makeStream(file.pointer()));
    if (files_.byteOrderMark())
      os->put(0xFEFF);
    TextScan text([&](const Char *s, size_t n) { os->write(s, n); });
    read = files_.readBack(readFd, 0, fileStart(), [&](const StringC &chars) {
      text.scan(chars);
    });
    os->flush();
  }
  close(readFd);
  if (!read)
    fatal(app_, EntityMessages::cannotReadBack, files_.pathToStringC(document.temp));
  file->close();
}

// The XML declaration, the DOCTYPE, and the element copied from the
// entity's text.
void XIncludeDocuments::writeDocument(const Document &document)
{
  int readFd;
  Owner<CheckedOutputByteStream> file(files_.rewriteFile(document.temp, readFd));
  bool read;
  {
    Owner<OutputCharStream> os(files_.makeStream(file.pointer()));
    *os << fileStart();
    os->put(RE);
    writeDoctype(*os, document);
    size_t at = 0;
    read = files_.readBack(readFd, 0, fileStart(), [&](const StringC &chars) {
      size_t from = std::max(document.begin, at), to = std::min(document.end, at + chars.size());
      if (from < to)
        os->write(chars.data() + (from - at), to - from);
      at += chars.size();
    });
    os->put(RE);
    os->flush();
  }
  close(readFd);
  if (!read)
    fatal(app_, EntityMessages::cannotReadBack, files_.pathToStringC(document.temp));
  file->close();
}

// A DOCTYPE that names the XML DTD of -p and -l, as the master's does, or
// else the DTD's file, and pulls in the side files (relative to the
// document's own directory), when there is any: each document validates
// alone.
void XIncludeDocuments::writeDoctype(OutputCharStream &os, const Document &document)
{
  std::string dir = trexl::dirName(document.file);
  bool subset = options_.pullsInExternalEntities || options_.pullsInInternalEntities;
  if (files_.dtdFile().empty() && !subset && !dtdLoc_)
    return;
  os << "<!DOCTYPE " << document.root;
  if (dtdLoc_)
    writeNamedDtd(os, dir);
  else if (!files_.dtdFile().empty())
    os << " SYSTEM \"" << OutputFiles::referenceFrom(files_.dtdFile(), dir) << "\"";
  if (subset) {
    os << " [";
    os.put(RE);
    files_.writeSideFileReferences(os, &dir);
    os << "]";
  }
  os << ">";
  os.put(RE);
}

// Whether -l's system identifier is a relative reference: no scheme, not
// from the root.
static bool isRelativeReference(const std::string &id)
{
  if (id.empty() || id[0] == '/')
    return false;
  size_t colon = id.find(':');
  return colon == std::string::npos || id.find('/') < colon;
}

// -p's public identifier and -l's system identifier, a relative one from
// the document's directory `dir`, as the master's names it from its own.
void XIncludeDocuments::writeNamedDtd(OutputCharStream &os, const std::string &dir)
{
  if (dtdPubId_)
    os << " PUBLIC \"" << app_.codingSystem()->convertIn(dtdPubId_) << "\" ";
  else
    os << " SYSTEM ";
  StringC systemId;
  if (isRelativeReference(dtdLoc_)) {
    std::string master = trexl::dirName(files_.documentFile());
    std::string target = master.empty() || master == "." ? std::string(dtdLoc_)
                                                        : master + "/" + dtdLoc_;
    systemId = OutputFiles::referenceFrom(target, dir);
  }
  else
    systemId = app_.codingSystem()->convertIn(dtdLoc_);
  char quote = getQuoteMark(&systemId);
  os << quote << systemId << quote;
}

#ifdef SP_NAMESPACE
}
#endif
