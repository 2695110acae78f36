// The document type declaration written at the end of the prolog: the
// references to the side files, notations, external data entities,
// element types and attribute lists, and the XML DTD named with -l and -p;
// with -t, the DTD converted to XML in a file of its own that the DOCTYPE
// names, its internal subset keeping what is the document's own.
//
// Owns the -l, -p and -t names; a function of the DTD and the flags
// otherwise. Writes through the content writer, declarations through the
// DTD converter, names through the name case, system identifiers through
// the URL conversion, and has the output files name the side files and
// write the DTD's file. Called by the handler once per document, at the
// end of its prolog.
#ifndef DoctypeWriter_INCLUDED
#define DoctypeWriter_INCLUDED 1

#include "config.h"
#include "Boolean.h"
#include "CmdLineApp.h"
#include "dtd/DtdConverter.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"

#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AttributeDefinitionList;
class ContentWriter;
class Dtd;
class ElementType;
class EntityDecl;
class NameSpeller;
class OutputFiles;
class SystemIdUrls;
class TextSink;

class DoctypeWriter {
public:
  DoctypeWriter(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                ContentWriter &content, NameSpeller &names, OutputFiles &files,
                SystemIdUrls &urls, DtdConverter &converter, CmdLineApp &app);
  // Writes the declaration for `dtd`, when the flags or -l ask for one.
  void writeDoctype(const Dtd &dtd);

private:
  typedef DtdConverter::Selection Selection;
  // Where declarations are written: the DOCTYPE's internal subset, opened
  // before the first of them, or a DTD of their own (open from the start).
  struct Subset {
    Subset(TextSink &out, bool open) : out(out), open(open) { }
    TextSink &out;
    bool open;
  };
  // Writes the opening of the declaration, once.
  void open(Subset &subset, const Dtd &dtd);
  // The external identifier of a notation or an entity.
  void outputExternalId(OutputCharStream &os, const EntityDecl &decl);
  // The notation that subdocument entities are unparsed entities of: the
  // DTD's own of SGML's public identifier, or one declared for them.
  void prepareSubdocNotation(const Dtd &dtd);
  void outputNotations(Subset &subset, const Dtd &dtd, Selection selection);
  void outputDataEntities(Subset &subset, const Dtd &dtd, Selection selection);
  void outputAttlists(Subset &subset, const Dtd &dtd);
  void outputElements(Subset &subset, const Dtd &dtd, Selection selection);
  void outputIdAttlist(OutputCharStream &os, const ElementType &type,
                       const AttributeDefinitionList &defs);
  void outputDoctypeStart(OutputCharStream &os, const Dtd &dtd);
  void writeWithDtdFile(const Dtd &dtd);
  // Whether the declarations are those of a DTD to validate against
  // (-x elements or -t), not the forms of -x notation, ndata, attlist, id.
  bool declaresModels() const { return options_.elements || dtdFile_; }
  std::string convertedDtd(const Dtd &dtd);
  void outputDtdDeclarations(Subset &subset, const Dtd &dtd, Selection selection);

  const XmlOutputOptions &options_;
  ContentWriter &content_;
  NameSpeller &names_;
  OutputFiles &files_;
  SystemIdUrls &urls_;
  DtdConverter &converter_;
  CmdLineApp &app_;
  const char *dtdLoc_;
  const char *dtdPubId_;
  const char *dtdFile_;
  const char *documentPath_;
  // With -t and no -l: the DTD's file as the DOCTYPE names it.
  StringC dtdFileUrl_;
  // The name of the notation of subdocument entities (empty when none
  // is declared), whether it is ours to declare, and where.
  StringC subdocNotation_;
  bool declaresSgmlNotation_;
  Selection declareSubdocNotation_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DoctypeWriter_INCLUDED */
