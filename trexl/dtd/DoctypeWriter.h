// The document type declaration written at the end of the prolog: the
// references to the side files, then the declarations the flags ask for
// (a DTD to validate against with -x elements; with -t, what the
// document's internal subset declares on top of the DTD's file, which the
// DOCTYPE names), or the XML DTD named with -l and -p.
//
// Owns the -l and -p names, the declaration writer and the DTD's file; a
// function of the DTD and the flags otherwise. Writes through the content
// writer, names through the name speller, and has the output files name
// the side files. Called by the handler once per document, at the end of
// its prolog, and told of the external subset at the start of the DTD.
#ifndef DoctypeWriter_INCLUDED
#define DoctypeWriter_INCLUDED 1

#include "config.h"
#include "CmdLineApp.h"
#include "Entity.h"
#include "StringC.h"
#include "core/QuietMessenger.h"
#include "core/XmlOutputOptions.h"
#include "dtd/DeclarationWriter.h"
#include "dtd/DtdConverter.h"
#include "dtd/DtdDeclarations.h"
#include "dtd/DtdFamily.h"
#include "dtd/DtdFile.h"
#include "dtd/XhtmlVocabulary.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class ContentWriter;
class Dtd;
class NameSpeller;
class OutputFiles;
class SystemIdUrls;

class DoctypeWriter {
public:
  DoctypeWriter(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                ContentWriter &content, NameSpeller &names, OutputFiles &files,
                SystemIdUrls &urls, DtdConverter &converter, const XhtmlVocabulary &xhtml,
                QuietMessenger &mgr, CmdLineApp &app);
  // The DOCTYPE's external subset, `doctype` (null when it has none).
  void dtdStarted(const ConstPtr<Entity> &doctype)
  {
    dtdFile_.dtdStarted(doctype);
    family_ = DtdFamily::of(doctype.pointer());
  }
  // The vocabulary the last DOCTYPE named.
  const DtdFamily &family() const { return family_; }
  // Writes the declaration for `dtd`, when the flags or -l ask for one.
  void writeDoctype(const Dtd &dtd);

private:
  void writeStart(const Dtd &dtd);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  NameSpeller &names_;
  OutputFiles &files_;
  const XhtmlVocabulary &xhtml_;
  CmdLineApp &app_;
  DeclarationWriter declarations_;
  DtdFile dtdFile_;
  DtdFamily family_;
  const char *dtdLoc_;
  const char *dtdPubId_;
  const char *dtdFilePath_;
  const char *documentPath_;
  // With -t and no -l: the DTD's file as the DOCTYPE names it.
  StringC dtdFileUrl_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DoctypeWriter_INCLUDED */
