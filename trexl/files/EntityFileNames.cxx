#include "files/EntityFileNames.h"
#include "files/FileMessages.h"

#include "core/Fatal.h"
#include "core/FatalMessage.h"
#include "files/NumberedNames.h"
#include "files/Paths.h"
#include "files/PendingFiles.h"

#include "CodingSystem.h"
#include "MessageArg.h"

#include <sys/stat.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

EntityFileNames::EntityFileNames(const XmlOutputOptions &options, const char *outputDir,
                                 const OutputCodingSystem *filenames,
                                 trexl::PendingFiles &pending, CmdLineApp &app)
: options_(options), outputDir_(outputDir), filenames_(filenames), pending_(pending), app_(app)
{
}

std::string EntityFileNames::place(const StringC &systemId, const StringC &entity)
{
  // As the files read are named.
  String<char> converted = filenames_->convertOut(systemId);
  std::string original(converted.data(), converted.size());
  if (!original.empty() && original[original.size() - 1] == '\0')
    original.resize(original.size() - 1);
  // A scheme or drive prefix is dropped silently, leading slashes with a
  // warning: the file always goes below the output directory.
  size_t start = original.find(':');
  if (start != std::string::npos)
    start++;
  else {
    start = 0;
    if (!original.empty() && original[0] == '/')
      app_.message(FileMessages::removingLeadingSlashes, StringMessageArg(systemId));
  }
  while (start < original.size() && original[start] == '/')
    start++;
  // No file name may hold a line break: the manifest lists one a line.
  if (original.find_first_of("\r\n") != std::string::npos)
    fatal(app_, FileMessages::lineBreakInSystemId, entity);
  // One spelling for one place: "./ch1.sgm" and "sub/../ch1.sgm" are
  // "ch1.sgm".
  std::string filePath(outputDir_);
  filePath += '/';
  filePath += trexl::lexicalPath(original.substr(start));
  std::string dirs = trexl::dirName(filePath);
  if (!withinOutputDirectory(dirs)) {
    app_.message(FileMessages::pathOutsideOutputDirectory, StringMessageArg(systemId));
    if (!options_.writeOutsideOutdir)
      throw trexl::FatalError();
  }
  return filePath;
}

// Whether a file in `dirs` stays inside the output directory, first by
// the text of the paths, then by where the existing directories on the
// way really lead (a planted link must not lead out).
bool EntityFileNames::withinOutputDirectory(const std::string &dirs) const
{
  std::string realDirs = trexl::fullPath(dirs);
  std::string realOutputDir = trexl::fullPath(outputDir_);
  if (realDirs.empty() || realOutputDir.empty()
      || !trexl::pathWithin(realDirs, realOutputDir))
    return 0;
  std::string linkedDirs = trexl::realLocation(realDirs);
  std::string linkedOutputDir = trexl::realLocation(realOutputDir);
  return !linkedDirs.empty() && !linkedOutputDir.empty()
         && trexl::pathWithin(linkedDirs, linkedOutputDir);
}

const StringC *EntityFileNames::owner(std::string &path, const StringC &entity,
                                       const StringC &systemId, const std::string &source)
{
  if (const EntityFile *same = madeFrom(source)) {
    path = same->path;
    return &same->entity;
  }
  const EntityFile *made = madeFor(path);
  if (made && made->systemId == systemId)
    return &made->entity;
  bool document = !made && pending_.isDocumentFile(path);
  if (!made && !document)
    return 0;
  // Another source whose name leads to the same file, or the document:
  // this one takes the first number no file of this run has (so that a
  // run again gives the same names). Without overwriting, the numbered
  // name is one that no file has.
  if (options_.overwrite) {
    const std::string base(path);
    trexl::firstNumberedName(path, [this](const std::string &name) {
      return !madeFor(name) && !pending_.isDocumentFile(name);
    });
    app_.message(document ? FileMessages::numberedForDocument
                          : FileMessages::numberedForAnotherSource,
                 StringMessageArg(entity), StringMessageArg(systemId),
                 StringMessageArg(app_.convertInput(path.c_str())),
                 StringMessageArg(app_.convertInput(base.c_str())));
  }
  return 0;
}

const EntityFileNames::EntityFile *EntityFileNames::madeFor(const std::string &path) const
{
  for (const EntityFile &file : entityFiles_)
    if (file.path == path)
      return &file;
  return 0;
}

const EntityFileNames::EntityFile *EntityFileNames::madeFrom(const std::string &source) const
{
  EntityFile it;
  identify(source, it);
  for (const EntityFile &file : entityFiles_)
    if (it.identified && file.identified && file.device == it.device && file.inode == it.inode)
      return &file;
  return 0;
}

void EntityFileNames::identify(const std::string &source, EntityFile &made)
{
  struct stat status;
  made.identified = !source.empty() && stat(source.c_str(), &status) == 0;
  made.device = made.identified ? status.st_dev : 0;
  made.inode = made.identified ? status.st_ino : 0;
}

void EntityFileNames::made(const std::string &path, const StringC &entity,
                           const StringC &systemId, const std::string &source)
{
  EntityFile file;
  file.path = path;
  file.entity = entity;
  file.systemId = systemId;
  identify(source, file);
  entityFiles_.push_back(file);
}

void EntityFileNames::convertSuffix(std::string &name)
{
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    name += ".xml";
    return;
  }
  std::string suffix(name, dot);
  if (suffix == ".sgm" || suffix == ".sgml")
    name.replace(dot, std::string::npos, ".xml");
  else if (suffix != ".xml")
    name += ".xml";
}

#ifdef SP_NAMESPACE
}
#endif
