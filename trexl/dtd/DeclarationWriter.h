// The XML declarations of an SGML DTD, each one a declaration of a
// DtdDeclarations: those of a DTD to validate against (-x elements, the
// file of -t), or the forms that -x notation, ndata, attlist and id ask
// for by themselves.
//
// Owns nothing that outlives a call but the name of the notation that
// subdocument entities are declared with. Converts element types and
// attribute lists through the DTD converter, names through the name
// speller, system identifiers through the URL conversion; warns of what
// XML cannot hold through the messenger it is given. Called by the
// DOCTYPE writer and the DTD file.
#ifndef DeclarationWriter_INCLUDED
#define DeclarationWriter_INCLUDED 1

#include "config.h"
#include "dtd/DtdConverter.h"
#include "dtd/DtdDeclarations.h"
#include "Message.h"
#include "StringC.h"
#include "core/XmlOutputOptions.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class AttributeDefinitionList;
class Dtd;
class ElementType;
class EntityDecl;
class NameSpeller;
class SystemIdUrls;

class DeclarationWriter {
public:
  typedef DtdConverter::Selection Selection;

  DeclarationWriter(NameSpeller &names, SystemIdUrls &urls, DtdConverter &converter,
                    Messenger &mgr);
  // What a DTD to validate against declares, of what `selection` takes,
  // in the order of the declarations: notations, unparsed entities (a
  // subdocument entity as one of SGML's notation), internal entities,
  // element types each with its attribute list and the defaults XML can
  // say. SGML's notation goes with the external subset when a
  // subdocument entity is there.
  void writeValidating(const Dtd &dtd, Selection selection, DtdDeclarations &out);
  // The forms that the flags ask for by themselves, in the library's
  // order: notations (-x notation), external data entities (-x ndata),
  // attribute lists with every attribute #IMPLIED (-x attlist) or the ID
  // attributes alone (-x id).
  void writeFlagForms(const Dtd &dtd, const XmlOutputOptions &options, DtdDeclarations &out);

private:
  void chooseSubdocNotation(const Dtd &dtd);
  void writeNotations(const Dtd &dtd, Selection selection, bool ordered, DtdDeclarations &out);
  void writeSubdocNotation(const Dtd &dtd, Selection selection, DtdDeclarations &out);
  void writeDataEntities(const Dtd &dtd, Selection selection, bool ordered,
                         DtdDeclarations &out);
  void writeElements(const Dtd &dtd, Selection selection, DtdDeclarations &out);
  void writeIdAttlist(const ElementType &type, const AttributeDefinitionList &defs,
                      DtdDeclarations &out);
  // The external identifier of a notation or an entity.
  void writeExternalId(OutputCharStream &os, const EntityDecl &decl);

  NameSpeller &names_;
  SystemIdUrls &urls_;
  DtdConverter &converter_;
  Messenger &mgr_;
  // The notation of subdocument entities in the DTD being written (empty
  // when it has none), and whether the DTD itself declares it.
  StringC subdocNotation_;
  bool dtdHasSubdocNotation_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DeclarationWriter_INCLUDED */
