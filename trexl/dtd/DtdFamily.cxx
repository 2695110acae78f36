/*
 * Recognizes the vocabulary of a document type, and for HTML its variant, from the identifiers of
 * the external subset alone, without reading the DTD. The public identifier is tried first and the
 * file name in the system identifier only when that settles nothing. Whatever matches neither way
 * gives a default DtdFamily.
 */
#include "dtd/DtdFamily.h"

#include "Entity.h"

#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// Public identifiers and file names are matched without regard to letter
// case: documents write "-//W3C//DTD HTML 4.01 transitional//EN".
static std::string lowerAscii(const Char *s, size_t n)
{
  std::string lower;
  for (size_t i = 0; i < n; i++) {
    Char c = s[i];
    // A character beyond ASCII becomes a question mark, which occurs in none of the strings
    // compared with, so it cannot cause a match.
    lower += c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c < 0x80 ? char(c) : '?';
  }
  return lower;
}

static bool contains(const std::string &s, const char *part)
{
  return s.find(part) != std::string::npos;
}

DtdFamily DtdFamily::of(const Entity *doctype)
{
  const ExternalEntity *external = doctype ? doctype->asExternalEntity() : 0;
  if (!external)
    return DtdFamily();
  const ExternalId &id = external->externalId();
  return of(id.publicIdString(), id.effectiveSystemId());
}

DtdFamily DtdFamily::of(const StringC *publicId, const StringC &effectiveSystemId)
{
  DtdFamily family = publicId ? ofPublicId(*publicId) : DtdFamily();
  return family.kind_ != other ? family : ofFile(effectiveSystemId);
}

DtdFamily DtdFamily::ofPublicId(const StringC &publicId)
{
  std::string id = lowerAscii(publicId.data(), publicId.size());
  if (contains(id, "//dtd linuxdoc"))
    return DtdFamily(linuxDoc, transitional);
  if (contains(id, "//dtd docbook") && !contains(id, "docbook xml"))
    return DtdFamily(docBook, transitional);
  // HTML 4.01 and 4.0, and 3.2 (its "Final" or not); 2.0 has no XHTML
  // counterpart.
  static const char *const versions[] = { "//dtd html 4.01", "//dtd html 4.0", "//dtd html 3.2" };
  // An identifier for HTML 4.01 with "Transitional" gives transitional, one with no variant named
  // gives strict; 3.2 counts as transitional in any case.
  for (const char *version : versions)
    if (contains(id, version))
      return DtdFamily(html, contains(id, "frameset") ? frameset
                             : contains(id, "transitional") || contains(id, "3.2") ? transitional
                             : strict);
  return DtdFamily();
}

// The last storage object of the effective system identifier
// ("<OSFILE>/usr/share/sgml/linuxdoc/linuxdoc.dtd"), by its file's name.
DtdFamily DtdFamily::ofFile(const StringC &effectiveSystemId)
{
  std::string path = lowerAscii(effectiveSystemId.data(), effectiveSystemId.size());
  size_t tag = path.rfind('>');
  if (tag != std::string::npos)
    path.erase(0, tag + 1);
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "linuxdoc.dtd")
    return DtdFamily(linuxDoc, transitional);
  if (name == "docbook.dtd")
    return DtdFamily(docBook, transitional);
  // The variant names are too common to stand alone: "/sgml/html/strict.dtd" is taken for HTML,
  // "/sgml/other/strict.dtd" is not.
  if (contains(path, "html/")) {
    if (name == "strict.dtd")
      return DtdFamily(html, strict);
    if (name == "frameset.dtd")
      return DtdFamily(html, frameset);
    if (name == "loose.dtd")
      return DtdFamily(html, transitional);
  }
  return DtdFamily();
}

#ifdef SP_NAMESPACE
}
#endif
