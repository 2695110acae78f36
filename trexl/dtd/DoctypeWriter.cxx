#include "dtd/DoctypeWriter.h"

#include "files/OutputFiles.h"
#include "files/Paths.h"
#include "files/SystemIdUrls.h"
#include "text/ContentWriter.h"
#include "text/NameSpeller.h"
#include "text/XmlOutputCommon.h"

#include "Dtd.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

DoctypeWriter::DoctypeWriter(const XmlOutputOptions &options, const XmlOutputSetup &setup,
                             ContentWriter &content, NameSpeller &names, OutputFiles &files,
                             SystemIdUrls &urls, DtdConverter &converter,
                             const XhtmlVocabulary &xhtml, QuietMessenger &mgr, CmdLineApp &app)
: options_(options), content_(content), names_(names), files_(files), xhtml_(xhtml), app_(app),
  declarations_(names, urls, converter, mgr), dtdFile_(options, setup, declarations_, files, mgr, app),
  dtdLoc_(setup.dtdLoc), dtdPubId_(setup.dtdPubId), dtdFilePath_(setup.dtdFile),
  documentPath_(setup.documentPath)
{
}

void DoctypeWriter::writeDoctype(const Dtd &dtd)
{
  DtdDeclarations declared;
  if (dtdFilePath_) {
    // The DTD's file, named relative to the document's directory with -o.
    std::string written = dtdFile_.write(dtd, declared);
    files_.setDtdFile(written);
    std::string named = documentPath_
                        ? trexl::relativePath(written, trexl::dirName(documentPath_)) : written;
    dtdFileUrl_ = SystemIdUrls::pathToUrl(named);
  }
  // With -x elements the subset declares what a DTD file would, so that
  // the document validates by itself; -x notation, ndata, attlist and id
  // have nothing to add.
  else if (options_.elements)
    declarations_.writeValidating(dtd, DtdConverter::allDeclarations, declared);
  else if (options_.notation || options_.ndata || options_.attlist || options_.id)
    declarations_.writeFlagForms(dtd, options_, declared);
  // XHTML's DTD declares what the document needs; -t's file is written
  // all the same.
  if (xhtml_.on())
    declared.clear();
  bool subset = !declared.empty() || options_.pullsInExternalEntities
                || options_.pullsInInternalEntities;
  // Asked for by name (-l, -t, -x xhtml), it is written even with nothing
  // to declare.
  if (!subset && !dtdLoc_ && !dtdFilePath_ && !xhtml_.on())
    return;
  OutputCharStream &os = content_.out().stream();
  writeStart(dtd);
  if (subset) {
    os << " [";
    os.put(RE);
    files_.writeSideFileReferences(os, 0);
    declared.writeTo(os);
    os << "]";
  }
  os << ">";
  // Under -x layout the source's white space follows.
  if (!options_.layout)
    os.put(RE);
}

// "<!DOCTYPE", the document element's name and the XML DTD's identifiers
// from -p and -l (checked before the run: the system identifier lacks one
// of the quote marks), or the DTD's file.
void DoctypeWriter::writeStart(const Dtd &dtd)
{
  OutputCharStream &os = content_.out().stream();
  os << "<!DOCTYPE " << names_.elementName(*dtd.documentElementType());
  if (xhtml_.on()) {
    xhtml_.writeIdentifiers(os);
    return;
  }
  if (!dtdLoc_) {
    if (dtdFileUrl_.size() > 0)
      os << " SYSTEM \"" << dtdFileUrl_ << "\"";
    return;
  }
  if (dtdPubId_)
    os << " PUBLIC \"" << app_.codingSystem()->convertIn(dtdPubId_) << "\" ";
  else
    os << " SYSTEM ";
  StringC systemId(app_.codingSystem()->convertIn(dtdLoc_));
  char quote = getQuoteMark(&systemId);
  os << quote << systemId << quote;
}

#ifdef SP_NAMESPACE
}
#endif
