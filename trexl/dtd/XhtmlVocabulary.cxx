/*
 * Settles, once the document's DTD is known, whether the output is XHTML and of which flavour,
 * then supplies the DOCTYPE's identifiers and two tests on attributes. choose() has to come before
 * writeIdentifiers(), which reads the flavour it stored. The attribute tests are static and use no
 * state.
 */
#include "dtd/XhtmlVocabulary.h"
#include "dtd/DtdMessages.h"

#include "core/Ascii.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

void XhtmlVocabulary::choose(const DtdFamily &family, Messenger &mgr)
{
  if (!wanted_)
    return;
  on_ = family.kind() == DtdFamily::html;
  if (on_)
    flavour_ = family.flavour();
  else
    mgr.message(DtdMessages::notHtml);
}

void XhtmlVocabulary::writeIdentifiers(OutputCharStream &os) const
{
  static const char *const flavours[][2] = {
    { "Strict", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd" },
    { "Transitional", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd" },
    { "Frameset", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd" },
  };
  const char *const *names = flavours[flavour_ == DtdFamily::strict ? 0
                                      : flavour_ == DtdFamily::frameset ? 2 : 1];
  // A location given to the constructor replaces the system identifier alone; the public one still
  // names the flavour.
  os << " PUBLIC \"-//W3C//DTD XHTML 1.0 " << names[0] << "//EN\" \""
     << (dtdLoc_ ? dtdLoc_ : names[1]) << "\"";
}

bool XhtmlVocabulary::keepsTypedCase(const AttributeDefinition &def)
{
  AttributeDefinitionDesc desc;
  def.getDesc(desc);
  switch (desc.declaredValue) {
  case AttributeDefinitionDesc::id:
  case AttributeDefinitionDesc::idref:
  case AttributeDefinitionDesc::idrefs:
  case AttributeDefinitionDesc::name:
  case AttributeDefinitionDesc::names:
    return true;
  default:
    return false;
  }
}

bool XhtmlVocabulary::isLang(const StringC &name)
{
  // Setting bit 0x20 lowers an ASCII capital: 'L' is 0x4C and becomes 0x6C, 'l', so LANG matches
  // as well as lang.
  return name.size() == 4 && (name[0] | 0x20) == 'l' && (name[1] | 0x20) == 'a'
         && (name[2] | 0x20) == 'n' && (name[3] | 0x20) == 'g';
}

#ifdef SP_NAMESPACE
}
#endif
