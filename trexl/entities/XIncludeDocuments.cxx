#include "entities/XIncludeDocuments.h"
#include "entities/EntityMessages.h"

#include "core/Ascii.h"
#include "core/FatalMessage.h"
#include "files/OutputFiles.h"
#include "files/Paths.h"
#include "text/ContentWriter.h"
#include "text/OutputStreams.h"
#include "text/XmlOutputCommon.h"

#include "MessageArg.h"
#include "Owner.h"

#include <cerrno>
#include <fcntl.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

namespace {

bool isBlank(Char c)
{
  return c == ' ' || c == '\t' || c == RE || c == LF;
}

bool startsWith(const StringC &text, size_t at, const char *ascii)
{
  for (size_t i = 0; ascii[i]; i++)
    if (at + i >= text.size() || text[at + i] != Char((unsigned char)ascii[i]))
      return false;
  return true;
}

size_t find(const StringC &text, size_t from, const char *ascii)
{
  for (size_t at = from; at < text.size(); at++)
    if (startsWith(text, at, ascii))
      return at;
  return text.size();
}

// Why the XML text `text` (as trexl wrote it) is not one element with
// nothing but blanks around it, or null when it is: [begin, end) is then
// the element. One pass.
const char *notOneElement(const StringC &text, size_t &begin, size_t &end)
{
  unsigned long depth = 0;
  unsigned elements = 0;
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (text[i] != '<' || (depth == 0 && startsWith(text, i, "<![CDATA["))) {
      if (depth == 0 && !isBlank(text[i]))
        return "it holds text outside its element";
      i++;
      continue;
    }
    // Comments, instructions and CDATA sections within the element.
    static const char *const skipped[][2] = { { "<!--", "-->" }, { "<?", "?>" },
                                              { "<![CDATA[", "]]>" } };
    bool skippedOne = false;
    for (const auto &kind : skipped)
      if (startsWith(text, i, kind[0])) {
        if (depth == 0)
          return "it holds a comment or processing instruction outside its element";
        i = find(text, i + 1, kind[1]) + strlen(kind[1]);
        skippedOne = true;
        break;
      }
    if (skippedOne)
      continue;
    if (startsWith(text, i, "</")) {
      i = find(text, i, ">") + 1;
      if (depth == 0 || --depth == 0)
        end = i;
      continue;
    }
    // A start tag: its attribute values are quoted.
    size_t j = i + 1;
    for (Char quote = 0; j < n && (quote || text[j] != '>'); j++)
      if (quote ? text[j] == quote : (text[j] == '"' || text[j] == '\''))
        quote = quote ? 0 : text[j];
    if (j >= n)
      break;
    if (depth == 0) {
      if (elements++ > 0)
        return "it holds more than one element";
      begin = i;
    }
    if (text[j - 1] == '/') {
      if (depth == 0)
        end = j + 1;
    }
    else
      depth++;
    i = j + 1;
  }
  if (elements == 0)
    return "it holds no element";
  return depth == 0 ? 0 : "it holds an element it does not end";
}

} // namespace

XIncludeDocuments::XIncludeDocuments(const XmlOutputOptions &options, ContentWriter &content,
                                     OutputFiles &files, CmdLineApp &app)
: options_(options), content_(content), files_(files), app_(app)
{
}

StringC XIncludeDocuments::fileStart()
{
  return files_.xmlDeclaration();
}

bool XIncludeDocuments::makeDocument(const StringC &name, const std::string &temp,
                                     const std::string &finalPath, const Location &refLoc,
                                     std::string &asEntity)
{
  StringC text;
  if (trexl::readFile(temp, std::string::npos - 1, asEntity) != 0
      || !files_.readBack(-1, &asEntity, fileStart(), [&](const StringC &chars) {
           text += chars;
         }))
    fatal(app_, EntityMessages::cannotReadBack, files_.pathToStringC(temp));
  size_t begin = 0, end = 0;
  if (const char *why = notOneElement(text, begin, end)) {
    StringC reason;
    appendAscii(reason, why);
    app_.setNextLocation(refLoc);
    app_.message(EntityMessages::notOneElement, StringMessageArg(name), StringMessageArg(reason));
    return false;
  }
  size_t nameEnd = begin + 1;
  while (nameEnd < end && !isBlank(text[nameEnd]) && text[nameEnd] != '>'
         && text[nameEnd] != '/')
    nameEnd++;
  writeDocument(temp, finalPath, StringC(text.data() + begin + 1, nameEnd - begin - 1),
                StringC(text.data() + begin, end - begin));
  Document &document = documents_[key(name)];
  document.file = finalPath;
  document.before.assign(text.data(), begin);
  document.after.assign(text.data() + end, text.size() - end);
  return true;
}

// The XML declaration, a DOCTYPE that names the DTD's file and pulls in
// the side files (relative to the document's own directory), and the
// element.
void XIncludeDocuments::writeDocument(const std::string &temp, const std::string &finalPath,
                                      const StringC &root, const StringC &element)
{
  int fd = open(temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    OutputFiles::cannotOpen(app_, files_.pathToStringC(temp), errno);
  CheckedOutputByteStream file(fd, files_.pathToStringC(temp), &app_);
  {
    Owner<OutputCharStream> os(files_.makeStream(&file));
    *os << fileStart();
    os->put(RE);
    std::string dir = trexl::dirName(finalPath);
    StringC external = options_.pullsInExternalEntities ? files_.extEntitiesReferenceFrom(dir)
                                                        : StringC();
    StringC internal = options_.pullsInInternalEntities ? files_.intEntitiesReferenceFrom(dir)
                                                        : StringC();
    if (!files_.dtdFile().empty() || external.size() > 0 || internal.size() > 0) {
      *os << "<!DOCTYPE " << root;
      if (!files_.dtdFile().empty())
        *os << " SYSTEM \"" << OutputFiles::referenceFrom(files_.dtdFile(), dir) << "\"";
      if (external.size() > 0 || internal.size() > 0) {
        *os << " [";
        os->put(RE);
        if (external.size() > 0) {
          *os << "<!ENTITY % external-entities SYSTEM \"" << external << "\">";
          os->put(RE);
          *os << "%external-entities;";
          os->put(RE);
        }
        if (internal.size() > 0) {
          *os << "<!ENTITY % internal-entities SYSTEM \"" << internal << "\">";
          os->put(RE);
          *os << "%internal-entities;";
          os->put(RE);
        }
        *os << "]";
      }
      *os << ">";
      os->put(RE);
    }
    *os << element;
    os->put(RE);
    os->flush();
  }
  file.close();
}

void XIncludeDocuments::writeInclude(const StringC &name, const std::string &includingFile)
{
  const Document &document = documents_[key(name)];
  std::string dir = includingFile.empty() ? std::string(".") : trexl::dirName(includingFile);
  OutputCharStream &os = content_.os();
  os << document.before << "<xi:include href=\""
     << OutputFiles::referenceFrom(document.file, dir)
     << "\" xmlns:xi=\"http://www.w3.org/2001/XInclude\"/>" << document.after;
}

#ifdef SP_NAMESPACE
}
#endif
