// libFuzzer harness: each input is one SGML document, converted by the
// whole program in a directory of its own. The first byte picks the flag
// set, so that the preserving mode is fuzzed as well as the default one;
// the rest is the document, then, after each NUL byte, a file of its own
// (e1.sgm, e2.sgm, ...) that the document's entities can name. Whatever
// the input, a document the run commits (-o doc.xml), its entity files and
// its XInclude documents read as XML: anything else is a failure.
#include "app/trexl.h"

#include <libxml/parser.h>
#include <libxml/xinclude.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<std::vector<const char *>> flagSets = {
  { },
  { "-x", "no-expand-external", "-x", "no-expand-internal", "-x", "layout", "-x", "comment",
    "-d", "out" },
  { "-x", "no-expand-internal", "-x", "sdata-as-pis", "-x", "cdata", "-x", "comment" },
  { "-x", "lower", "-x", "empty", "-x", "preserve-case", "-x", "attlist", "-x", "id",
    "-x", "notation", "-x", "ndata" },
  { "-x", "no-expand-external", "-x", "report-input-sources", "-x", "no-overwrite",
    "-b", "ISO-8859-1" },
  { "-x", "elements", "-x", "attlist", "-x", "notation", "-x", "ndata", "-x", "lower",
    "-t", "dtd/d.dtd", "-I", "windows-1252", "-x", "no-default-attributes", "-x", "layout" },
  // iconv's decoders: one byte to several characters, characters that wait
  // for the next, multibyte sequences; and XML's own detection.
  { "-I", "TSCII" },
  { "-I", "CP1258", "-x", "no-expand-external", "-x", "xinclude", "-t", "dtd/d.dtd",
    "-d", "out" },
  { "-I", "EUC-JP" },
  { "-I", "XML" },
};

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
  return remove(path);
}

void quiet(void *, const char *, ...) {}

// Whether the committed document reads: with its DTD loaded and its
// entities expanded, and with its XInclude documents included (libxml2
// loses an entity's base when it expands it: the two apart). The network
// is never asked. What libxml2 refuses to expand (a loop, an
// amplification) is a bound of its own, and an undeclared entity a matter
// of validity: not ill-formed.
bool reads(const char *path, int options)
{
  options |= XML_PARSE_NONET | XML_PARSE_DTDLOAD | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlResetLastError();
  xmlDocPtr doc = xmlReadFile(path, 0, options);
  bool ok = doc && (!(options & XML_PARSE_XINCLUDE) || xmlXIncludeProcessFlags(doc, options) >= 0);
  if (doc)
    xmlFreeDoc(doc);
  const xmlError *error = xmlGetLastError();
  if (ok || (error && (error->code == XML_ERR_ENTITY_LOOP || error->code == XML_ERR_NO_MEMORY
                       || error->code == XML_IO_LOAD_ERROR
                       || error->code == XML_ERR_UNDECLARED_ENTITY
                       || error->code == XML_WAR_UNDECLARED_ENTITY)))
    return true;
  fprintf(stderr, "committed %s does not read: %s", path,
          error && error->message ? error->message : "(no message)\n");
  return false;
}

void checkCommitted()
{
  struct stat status;
  if (stat("doc.xml", &status) == 0
      && (!reads("doc.xml", XML_PARSE_NOENT) || !reads("doc.xml", XML_PARSE_XINCLUDE)))
    abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  // The converted document is not wanted.
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  xmlSetGenericErrorFunc(0, quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  const std::vector<const char *> &flags = flagSets[data[0] % flagSets.size()];
  char dirTemplate[] = "/tmp/trexl-fuzz-XXXXXX";
  if (!mkdtemp(dirTemplate))
    abort();
  std::string dir(dirTemplate);
  const uint8_t *start = data + 1, *end = data + size;
  for (int n = 0; start <= end; n++) {
    const uint8_t *stop = start;
    while (stop < end && *stop)
      stop++;
    std::string name = n == 0 ? "/doc.sgm" : "/e" + std::to_string(n) + ".sgm";
    FILE *file = fopen((dir + name).c_str(), "wb");
    fwrite(start, 1, stop - start, file);
    fclose(file);
    start = stop + 1;
  }
  char *cwd = getcwd(0, 0);
  if (chdir(dir.c_str()) != 0)
    abort();
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>("trexl"));
  for (const char *flag : flags)
    argv.push_back(const_cast<char *>(flag));
  argv.push_back(const_cast<char *>("-o"));
  argv.push_back(const_cast<char *>("doc.xml"));
  argv.push_back(const_cast<char *>("doc.sgm"));
  argv.push_back(0);
  // A fatal condition ends the run as in the program: its status is 1.
  {
    OpenSP::TrexlApp app;
    app.run(int(argv.size() - 1), argv.data());
  }
  checkCommitted();
  if (chdir(cwd) != 0)
    abort();
  free(cwd);
  nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
