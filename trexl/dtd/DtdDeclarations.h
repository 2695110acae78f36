// The XML declarations of a converted DTD, each one's text by itself and
// keyed by what it declares, in the order they were written: the file of
// -t is compared declaration by declaration with what a document's DTD
// converts to, and a document's internal subset made of what differs.
//
// Owns the declarations' texts (characters, before the output encoding)
// and the stream each is written to while it is being written. Filled by
// the DOCTYPE writer and the DTD converter through begin() and end().
#ifndef DtdDeclarations_INCLUDED
#define DtdDeclarations_INCLUDED 1

#include "config.h"
#include "OutputCharStream.h"
#include "StringC.h"
#include "text/TextSink.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class DtdDeclarations {
public:
  enum Kind { notation, entity, element, attlist };
  struct Declaration {
    Kind kind;
    StringC name;
    // The whole text, with the comment before it and its last line end.
    StringC text;
  };
  static const char *keyword(Kind kind);

  DtdDeclarations() : sink_(&stream_) { }
  // Starts the declaration of `kind` for the XML name `name`, whose text
  // is what is written to the sink returned until end().
  TextSink &begin(Kind kind, const StringC &name);
  void end();
  // Adds a declaration made elsewhere (another list's).
  void add(const Declaration &declaration);
  void clear()
  {
    all_.clear();
    index_.clear();
  }

  const std::vector<Declaration> &all() const { return all_; }
  bool empty() const { return all_.empty(); }
  // The declaration of `kind` for `name`, or null.
  const Declaration *find(Kind kind, const StringC &name) const;
  // Every declaration's text, in order.
  void writeTo(OutputCharStream &os) const;

private:
  typedef std::pair<int, std::basic_string<Char> > Key;
  static Key key(Kind kind, const StringC &name)
  {
    return Key(kind, std::basic_string<Char>(name.data(), name.size()));
  }
  std::vector<Declaration> all_;
  std::map<Key, size_t> index_;
  StrOutputCharStream stream_;
  TextSink sink_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not DtdDeclarations_INCLUDED */
