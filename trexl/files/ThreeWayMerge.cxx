/*
 * Merges two descendants of one text with libgit2 and has libxml2 parse the outcome, both called
 * through function pointers looked up at run time. merge() gets its table from `git`, copies out a
 * result without conflicts and passes it to reads(), which gets its table from `xml` and parses
 * the bytes as their kind requires. The two Loaded objects are the state that lasts between calls:
 * each keeps its table, or the fact that loading failed, for the rest of the process.
 */
#include "files/ThreeWayMerge.h"

#include <cstring>
#include <dlfcn.h>
#include <git2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlIO.h>

namespace trexl {

namespace {

// The libraries as Debian 12 installs them (libgit2-1.5, libxml2).
const char gitLibrary[] = "libgit2.so.1.5";
const char xmlLibrary[] = "libxml2.so.2";

// One library's functions, looked up the first time they are wanted.
template <class Functions> class Loaded {
public:
  explicit Loaded(const char *name) : name_(name) {}
  // The functions, or null with `why` set.
  const Functions *get(std::string &why)
  {
    // Set before the attempt, so a failure is remembered too: later calls give the same answer
    // without another dlopen. The handle is not closed, since the pointers in functions_ lead into
    // the library.
    if (!tried_) {
      tried_ = true;
      void *handle = dlopen(name_, RTLD_NOW | RTLD_LOCAL);
      ok_ = handle && functions_.load(handle);
    }
    // A library that opens but lacks one of the functions ends up here as well, so callers get a
    // full table or none.
    if (!ok_)
      why = std::string("the library ") + name_ + " cannot be loaded";
    return ok_ ? &functions_ : 0;
  }

private:
  // Not copied: the characters must outlive the object, as the constant arrays above do.
  const char *name_;
  bool tried_ = false;
  bool ok_ = false;
  Functions functions_;
};

template <class F> bool symbol(void *handle, const char *name, F *&f)
{
  f = reinterpret_cast<F *>(dlsym(handle, name));
  return f != 0;
}

struct GitFunctions {
  decltype(git_libgit2_init) *init;
  decltype(git_merge_file) *mergeFile;
  decltype(git_merge_file_result_free) *freeResult;
  decltype(git_merge_file_input_init) *initInput;
  decltype(git_merge_file_options_init) *initOptions;
  bool load(void *h)
  {
    // init() comes last, once all the pointers are found; libgit2 must be initialized before its
    // other functions are used, and a negative result means it failed.
    return symbol(h, "git_libgit2_init", init) && symbol(h, "git_merge_file", mergeFile)
           && symbol(h, "git_merge_file_result_free", freeResult)
           && symbol(h, "git_merge_file_input_init", initInput)
           && symbol(h, "git_merge_file_options_init", initOptions) && init() >= 0;
  }
};

void quiet(void *, const char *, ...) {}

struct XmlFunctions {
  decltype(xmlReadMemory) *readMemory;
  decltype(xmlFreeDoc) *freeDoc;
  decltype(xmlIOParseDTD) *parseDtd;
  decltype(xmlParserInputBufferCreateMem) *bufferFromMemory;
  decltype(xmlFreeDtd) *freeDtd;
  decltype(xmlGetLastError) *lastError;
  decltype(xmlResetLastError) *resetLastError;
  decltype(xmlSetGenericErrorFunc) *setErrorFunction;
  bool load(void *h)
  {
    bool ok = symbol(h, "xmlReadMemory", readMemory) && symbol(h, "xmlFreeDoc", freeDoc)
              && symbol(h, "xmlIOParseDTD", parseDtd)
              && symbol(h, "xmlParserInputBufferCreateMem", bufferFromMemory)
              && symbol(h, "xmlFreeDtd", freeDtd) && symbol(h, "xmlGetLastError", lastError)
              && symbol(h, "xmlResetLastError", resetLastError)
              && symbol(h, "xmlSetGenericErrorFunc", setErrorFunction);
    // Its messages are ours to give.
    if (ok)
      setErrorFunction(0, quiet);
    return ok;
  }
};

Loaded<GitFunctions> git(gitLibrary);
Loaded<XmlFunctions> xml(xmlLibrary);

// What libxml2 said last: the line and the message.
std::string lastXmlError(const XmlFunctions &f)
{
  const xmlError *error = f.lastError();
  // A parse can fail without leaving a message, hence the general wording.
  if (!error || !error->message)
    return "it is not well-formed";
  std::string message(error->message);
  while (!message.empty() && message.back() == '\n')
    message.pop_back();
  return "line " + std::to_string(error->line) + ": " + message;
}

// An external parsed entity as the content of an element: its text
// declaration (encoding and all) becomes the XML declaration, and the
// entities it refers to need no declaration (the DOCTYPE names a subset
// that is not read).
std::string asDocument(const std::string &entity)
{
  std::string declaration = "<?xml version=\"1.0\"?>", body = entity;
  // With <?xml encoding="UTF-8"?> in front, `text` is ' encoding="UTF-8"' and the declaration
  // becomes <?xml version="1.0" encoding="UTF-8"?>. The old one must go from the body, as XML
  // allows a declaration only at the very start.
  if (entity.compare(0, 5, "<?xml") == 0) {
    size_t end = entity.find("?>");
    if (end != std::string::npos) {
      std::string text = entity.substr(5, end - 5);
      size_t at = text.find("encoding");
      declaration = "<?xml version=\"1.0\"" + (at == std::string::npos ? "" : " " + text.substr(at))
                    + "?>";
      body = entity.substr(end + 2);
    }
  }
  // The wrapper adds no line break, so the line numbers in messages remain those of the entity
  // when its text declaration is on one line.
  return declaration + "<!DOCTYPE trexl-entity SYSTEM \"trexl-entity\"><trexl-entity>" + body
         + "</trexl-entity>";
}

} // namespace

bool ThreeWayMerge::reads(const std::string &bytes, Kind kind, std::string &why)
{
  const XmlFunctions *f = xml.get(why);
  if (!f)
    return false;
  // Clears what an earlier parse left, or lastXmlError() could report an old error for these
  // bytes.
  f->resetLastError();
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  // Declarations have no root element and cannot be read as a document, so they go through the DTD
  // parser.
  if (kind == declarations) {
    xmlParserInputBufferPtr input
      = f->bufferFromMemory(bytes.data(), int(bytes.size()), XML_CHAR_ENCODING_NONE);
    // The buffer is the parser's from here on.
    xmlDtdPtr dtd = input ? f->parseDtd(0, input, XML_CHAR_ENCODING_NONE) : 0;
    if (dtd)
      f->freeDtd(dtd);
    else
      why = lastXmlError(*f);
    return dtd != 0;
  }
  std::string text = kind == entity ? asDocument(bytes) : bytes;
  xmlDocPtr doc = f->readMemory(text.data(), int(text.size()), "merged", 0, options);
  if (doc)
    f->freeDoc(doc);
  else
    why = lastXmlError(*f);
  return doc != 0;
}

ThreeWayMerge::Result ThreeWayMerge::merge(const std::string &base, const std::string &ours,
                                           const std::string &theirs, Kind kind,
                                           std::string &merged, std::string &why)
{
  const GitFunctions *f = git.get(why);
  if (!f)
    return unavailable;
  git_merge_file_input inputs[3];
  const std::string *texts[3] = { &base, &ours, &theirs };
  for (int i = 0; i < 3; i++) {
    f->initInput(&inputs[i], GIT_MERGE_FILE_INPUT_VERSION);
    // The inputs point into the callers' strings, which must stay unchanged until mergeFile
    // returns.
    inputs[i].ptr = texts[i]->data();
    inputs[i].size = texts[i]->size();
  }
  git_merge_file_options options;
  f->initOptions(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
  git_merge_file_result result;
  memset(&result, 0, sizeof(result));
  if (f->mergeFile(&result, &inputs[0], &inputs[1], &inputs[2], &options) != 0) {
    why = "the merge failed";
    return conflicted;
  }
  bool automerged = result.automergeable && result.ptr;
  // The result's memory belongs to libgit2, so it is copied before freeResult. After a conflict
  // `merged` keeps what it held.
  if (automerged)
    merged.assign(result.ptr, result.len);
  f->freeResult(&result);
  if (!automerged)
    return conflicted;
  // `merged` is already filled here, so the caller has the text with `unreadable` too.
  return reads(merged, kind, why) ? clean : unreadable;
}

} // namespace trexl
