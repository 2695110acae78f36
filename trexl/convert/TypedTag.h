// A start tag as its author typed it, read from its markup: the white space
// before each attribute specification, around its "=" and before the
// tag's close, and the quote of each value, in the order typed.
#ifndef TypedTag_INCLUDED
#define TypedTag_INCLUDED 1

#include "config.h"
#include "Markup.h"
#include "StringC.h"

#include <vector>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class TypedTag {
public:
  struct Specification {
    StringC before;
    StringC beforeEquals;
    StringC afterEquals;
    // '"' or '\'', or 0 for a value typed without quotes.
    Char quote;
    // The value as typed, before the parser folded a token's case.
    StringC value;
    // False for a value typed alone (<ol compact>).
    bool nameTyped;
  };
  // Reads the markup of a start tag with `count` attribute specifications;
  // false when it holds another number, or markup this reading does not
  // know (the tag is then written as any other).
  bool read(const Markup &markup, size_t count);
  // The `k`th specification typed, of those read.
  const Specification &specification(size_t k) const { return specs_[k]; }
  const StringC &beforeClose() const { return beforeClose_; }

private:
  Specification &begin(bool nameTyped);

  // The first count_ are this tag's; the vector keeps the strings of
  // earlier tags, so that reading one allocates nothing.
  std::vector<Specification> specs_;
  size_t count_ = 0;
  StringC beforeClose_;
  // The white space read since the last item that was not.
  StringC space_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not TypedTag_INCLUDED */
