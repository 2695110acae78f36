/*
 * Turns names that the parser folded back into an output spelling, either by mapping characters
 * through the inverse of the syntax's substitution table or by looking up a spelling recorded
 * earlier. setSyntax has to run before learnNotations, which compares declared and parsed names
 * through that table and stores the matches that notationName and tokenName later return.
 * elementName and attributeName take the original name from the DTD object and fall back on
 * generalName, whose folded results share one buffer.
 */
#include "text/NameCase.h"

#include <algorithm>

#include "Attribute.h"
#include "Dtd.h"
#include "ElementType.h"
#include "Entity.h"
#include "ExtendEntityManager.h"
#include "Notation.h"
#include "files/Paths.h"
#include "Syntax.h"

#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

NameCase::NameCase(Boolean lower, Boolean preserveCase)
: lower_(lower), preserveCase_(preserveCase), namecaseGeneral_(0)
{
}

void NameCase::setSyntax(const Syntax &syntax)
{
  // Without general folding the table is left as constructed, and generalName returns names
  // untouched because namecaseGeneral_ stays 0.
  if (syntax.namecaseGeneral()) {
    namecaseGeneral_ = 1;
    syntax.generalSubstTable()->inverseTable(lowerSubst_);
  }
}

const StringC &NameCase::lowerFrom(const StringC &name, size_t i, StringC &buf) const
{
  // The whole name is copied, but mapping starts at i, the first character that generalName found
  // to change. For "fooBar" i is 3, so "foo" is just copied.
  buf = name;
  for (; i < buf.size(); i++)
    buf[i] = lowerSubst_[buf[i]];
  return buf;
}

const StringC &NameCase::elementName(const ElementType *type, const StringC &name)
{
  // The type may be null, and an empty original name means that none was kept; both cases use the
  // folded name.
  if (preserveCase_ && type && type->origName().size() > 0)
    return type->origName();
  return generalName(name);
}

const StringC &NameCase::attributeName(const AttributeDefinition &def, const StringC &name)
{
  if (preserveCase_ && def.origName().size() > 0)
    return def.origName();
  return generalName(name);
}

// The text of the file at `path`, read once for all its declarations.
static const std::string &fileText(const std::string &path,
                                   std::map<std::string, std::string> &files)
{
  auto found = files.find(path);
  if (found != files.end())
    return found->second;
  // The entry is created before the open, so a file that cannot be opened is remembered as empty
  // and not tried again. References into a std::map survive later insertions, so the returned text
  // stays valid while other files are added.
  std::string &text = files[path];
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[16384];
    size_t got;
    for (long long offset = 0;
         trexl::readFully(fd, offset, buf, sizeof(buf), got) && got > 0; offset += got)
      text.append(buf, got);
    close(fd);
  }
  return text;
}

// The name that the declaration at `loc` ("<!NOTATION name ...") spells,
// read from its entity's text: an internal entity's replacement text, or
// the file it was read from, at its line and column (the decoders give
// no byte offsets). Empty when it cannot be read there.
static StringC declaredName(const Location &loc, std::map<std::string, std::string> &files)
{
  // A location without an origin, or whose origin is not an input source, has no text to read and
  // gives an empty name.
  const Origin *origin = loc.origin().pointer();
  const InputSourceOrigin *input = origin ? origin->asInputSourceOrigin() : 0;
  if (!input)
    return StringC();
  StringC text;
  const Entity *entity = origin->entity();
  const InternalEntity *internal = entity ? entity->asInternalEntity() : 0;
  StorageObjectLocation where;
  if (internal && loc.index() < internal->string().size())
    text.assign(internal->string().data() + loc.index(),
                std::min(size_t(256), internal->string().size() - loc.index()));
  else if (input->externalInfo()
           && ExtendEntityManager::externalize(input->externalInfo(), loc.index(), where)) {
    std::string path;
    for (size_t i = 0; i < where.actualStorageId.size(); i++)
      path += char(where.actualStorageId[i]);
    const std::string &file = fileText(path, files);
    size_t at = 0;
    // Lines count from 1. If the file has too few, the position becomes npos, the two loops below
    // do not run, and the empty text is rejected further down.
    for (unsigned long line = 1; line < where.lineNumber && at != std::string::npos; line++)
      at = file.find('\n', at) == std::string::npos ? std::string::npos
                                                      : file.find('\n', at) + 1;
    // Columns count characters while the file holds bytes, so each step also passes the UTF-8
    // continuation bytes (10xxxxxx). After a two-byte letter at the start of a line, column 2 is
    // byte offset 2.
    for (unsigned long column = 1; at < file.size() && column < where.columnNumber; column++)
      do
        at++;
      while (at < file.size() && ((unsigned char)file[at] & 0xC0) == 0x80);
    for (; at < file.size() && text.size() < 256; at++)
      text += Char((unsigned char)file[at]);
  }
  // "<!", the keyword, separators, then the name.
  size_t i = 0;
  // Text that does not begin with "<!" means the location did not lead to a declaration, so no
  // name is taken from it.
  if (text.size() < 2 || text[0] != '<' || text[1] != '!')
    return StringC();
  for (i = 2; i < text.size() && ((text[i] | 0x20) >= 'a' && (text[i] | 0x20) <= 'z'); i++)
    ;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
    i++;
  // For "<!NOTATION GIF87a PUBLIC" the keyword ends at 10, the name starts at 11 and the scan
  // stops at 17, giving the six characters GIF87a.
  size_t start = i;
  while (i < text.size() && text[i] > ' ' && text[i] != '>' && text[i] != '"' && text[i] != '\''
         && text[i] != '[' && text[i] != '%')
    i++;
  return StringC(text.data() + start, i - start);
}

void NameCase::learnNotations(const Dtd &dtd)
{
  // With neither flag set the table stays empty, and notationName then hands back the parser's
  // name.
  if (!lower_ && !preserveCase_)
    return;
  std::map<std::string, std::string> files;
  Dtd::ConstNotationIter iter(dtd.notationIter());
  for (ConstPtr<Notation> notation = iter.next(); !notation.isNull(); notation = iter.next()) {
    StringC declared = declaredName(notation->defLocation(), files);
    // A spelling is accepted if it matches the parser's name apart from folding, so text read from
    // the wrong place cannot rename a notation. The first spelling stored for a name is kept.
    if (declared.size() > 0 && equalsIgnoreCase(declared, notation->name())
        && !notations_.lookup(notation->name()))
      notations_.insert(new Spelling(notation->name(), declared));
  }
}

const StringC &NameCase::notationName(const StringC &name) const
{
  const Spelling *spelling = notations_.lookup(name);
  return spelling ? spelling->declared : name;
}

const StringC &NameCase::tokenName(const StringC &name)
{
  // The notation table comes first because folding would lose capitals that the declaration had.
  const Spelling *spelling = notations_.lookup(name);
  return spelling ? spelling->declared : generalName(name);
}

Boolean NameCase::equalsIgnoreCase(const StringC &str1, const StringC &str2) const
{
  // Folding maps one character to one character, so names of different lengths cannot match. Both
  // sides go through the table: GIF87a and GIF87A meet as gif87a if the syntax folds letters.
  if (str1.size() != str2.size())
    return 0;
  for (size_t i = 0; i < str1.size(); i++)
    if (lowerSubst_[str1[i]] != lowerSubst_[str2[i]])
      return 0;
  return 1;
}

#ifdef SP_NAMESPACE
}
#endif
