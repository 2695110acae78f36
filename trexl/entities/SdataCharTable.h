// Which SDATA entities stand for characters: the ISO 8879 entity sets'
// placeholders ("[mdash ]") and the names of a user's own entity file.
#ifndef SdataCharTable_INCLUDED
#define SdataCharTable_INCLUDED 1

#include "config.h"
#include "StringC.h"

#include <map>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class SdataCharTable {
public:
  // The characters that the SDATA text `text` stands for, or null: the text
  // must be an ISO placeholder, "[" and a name, padded with spaces, and "]",
  // and the name must be one of the table's (the name inside the brackets
  // counts, not the entity's own). Valid until the next call.
  const StringC *characters(const Char *text, size_t length) const;
  // Adds the general entities that the XML entity declarations in the file
  // at `path` declare (such as <!ENTITY mdash "&#x2014;">), overriding the
  // ISO sets' names. The file is UTF-8; comments and parameter entity
  // declarations are skipped. Returns false, with a description in `error`,
  // when the file cannot be read or holds anything else.
  bool addFile(const std::string &path, std::string &error);
  // LinuxDoc writes ISO names for ASCII characters: its `tt` short
  // references make a typed "~" "&tilde;", and authors write "&tilde;" in
  // URLs. In its documents those names stand for the ASCII characters
  // (below the names of -s FILE, above the ISO sets).
  void useLinuxDocAscii();
  // DocBook's own entity files declare one SDATA entity outside the ISO
  // sets, "[euro  ]": in its documents it is U+20AC, as in DocBook XML.
  void useDocBookNames();
private:
  // A name and its character, for a vocabulary's own names.
  struct Named {
    const char *name;
    Char c;
  };
  // A text looked up lately and what it stands for: a document uses few
  // SDATA entities, each many times.
  // A slot not used yet holds the empty text, which names no character.
  struct Recent {
    StringC text;
    bool found = false;
    StringC chars;
  };
  enum { recentCount = 4 };
  const StringC *lookUp(const Char *text, size_t length) const;
  bool addDeclarations(const std::string &text, std::string &error);
  void forgetRecent();
  void useVocabulary(const Named *names, size_t count);
  const StringC *vocabularyName(const Char *name, size_t length) const;
  std::map<std::string, StringC> added_;
  // The names of the document's vocabulary (null: none), below -s FILE's
  // and above the ISO sets'.
  const Named *vocabulary_ = 0;
  size_t vocabularyCount_ = 0;
  mutable StringC found_;
  mutable Recent recent_[recentCount];
  mutable unsigned nextRecent_ = 0;
};

// What `table` says of `text`, where there is a table: the writers are
// given none when SDATA entities are not to become characters.
inline const StringC *sdataCharacters(const SdataCharTable *table, const Char *text,
                                      size_t length)
{
  return table ? table->characters(text, length) : 0;
}

#ifdef SP_NAMESPACE
}
#endif

#endif /* not SdataCharTable_INCLUDED */
