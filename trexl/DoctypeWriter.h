// The document type declaration written at the end of the prolog: the
// references to the side files, notations, external data entities,
// attribute lists, and the XML DTD named with -l and -p.
//
// Owns the -l and -p identifiers; a function of the DTD and the flags
// otherwise. Writes through the content writer, names through the name
// case, system identifiers through the URL conversion, and asks the output
// files how the document names the side files. Called by the handler once
// per document, at the end of its prolog.
#ifndef DoctypeWriter_INCLUDED
#define DoctypeWriter_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "CmdLineApp.h"
#include "XmlOutputOptions.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AttributeDefinitionList;
class ContentWriter;
class Dtd;
class ElementType;
class EntityDecl;
class NameCase;
class OutputFiles;
class SystemIdUrls;

class DoctypeWriter {
public:
  DoctypeWriter(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                ContentWriter &content, NameCase &names, OutputFiles &files,
                SystemIdUrls &urls, CmdLineApp &app);
  // Writes the declaration for `dtd`, when the flags or -l ask for one.
  void writeDoctype(const Dtd &dtd);
  // Writes the opening of the declaration, once (`doctypeStarted`).
  void maybeStartDoctype(Boolean &doctypeStarted, const Dtd &dtd);
  // The external identifier of a notation or an entity.
  void outputExternalId(const EntityDecl &decl);

private:
  void outputNotations(Boolean &doctypeStarted, const Dtd &dtd);
  void outputDataEntities(Boolean &doctypeStarted, const Dtd &dtd);
  void outputAttlists(Boolean &doctypeStarted, const Dtd &dtd);
  void outputAttlist(const ElementType &type, const AttributeDefinitionList &defs);
  void outputDoctypeStart(const Dtd &dtd);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  NameCase &names_;
  OutputFiles &files_;
  SystemIdUrls &urls_;
  CmdLineApp &app_;
  const char *dtdLoc_;
  const char *dtdPubId_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DoctypeWriter_INCLUDED */
