// The converted text of an entity's file, written in place into another
// file (the entity did not stand as an entity): each XInclude it holds was
// written relative to the entity's own file, and is made relative to the
// file the text goes into. The text is trexl's own markup, so an include is
// known by how it begins; comments, CDATA sections and processing
// instructions are passed over, never rewritten.
//
// Owns what it holds back between the chunks it is given (at most a
// token's start, or one href). Used by the preserved entities.
#ifndef IncludeRebase_INCLUDED
#define IncludeRebase_INCLUDED 1

#include "config.h"
#include "StringC.h"

#include <functional>
#include <string>

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

class IncludeRebase {
public:
  // Text from a file in the directory `fromDir` into one in `toDir`,
  // handed on to `out` a chunk at a time.
  IncludeRebase(const std::string &fromDir, const std::string &toDir,
                const std::function<void(const StringC &)> &out);
  void feed(const StringC &chars);
  // Hands on what is held back.
  void finish();

private:
  enum State { text, href, comment, cdata, pi };
  void inText(Char c);
  void passOver(Char c, const char *end);
  StringC rebased(const StringC &url) const;

  std::string fromDir_, toDir_;
  std::function<void(const StringC &)> out_;
  State state_ = text;
  // Text that may begin a token; in `href`, the href so far; in the other
  // states, the last characters, which may end it.
  StringC held_;
  StringC ready_;
};

#ifdef SP_NAMESPACE
}
#endif

#endif /* not IncludeRebase_INCLUDED */
