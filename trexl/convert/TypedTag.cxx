#include "convert/TypedTag.h"

#include "Syntax.h"
#include "Text.h"

#ifdef SP_NAMESPACE
namespace SP_NAMESPACE {
#endif

// The next specification, before which the white space read stands.
TypedTag::Specification &TypedTag::begin(bool nameTyped)
{
  if (count_ == specs_.size())
    specs_.emplace_back();
  Specification &spec = specs_[count_++];
  spec.before = space_;
  spec.beforeEquals.resize(0);
  spec.afterEquals.resize(0);
  spec.quote = 0;
  spec.nameTyped = nameTyped;
  space_.resize(0);
  return spec;
}

bool TypedTag::read(const Markup &markup, size_t count)
{
  count_ = 0;
  space_.resize(0);
  // Where the specification being read stands: its name read, its "=".
  enum { between, named, equals } state = between;
  MarkupIter iter(markup);
  // The tag's open delimiter and its name.
  for (int i = 0; i < 2 && iter.valid(); i++)
    iter.advance();
  for (; iter.valid(); iter.advance()) {
    switch (iter.type()) {
    case Markup::s:
      space_.append(iter.charsPointer(), iter.charsLength());
      break;
    case Markup::name:
      if (state != between)
        return false;
      begin(true);
      state = named;
      break;
    case Markup::delimiter:
      if (iter.delimGeneral() == Syntax::dVI && state == named) {
        specs_[count_ - 1].beforeEquals = space_;
        space_.resize(0);
        state = equals;
        break;
      }
      if (state != between)
        return false;
      // The close, or a net-enabling start tag's "/".
      beforeClose_ = space_;
      return count_ == count;
    case Markup::literal:
    case Markup::attributeValue: {
      if (state == named)
        return false;
      Specification &spec = state == equals ? specs_[count_ - 1] : begin(false);
      if (state == equals) {
        spec.afterEquals = space_;
        space_.resize(0);
      }
      Boolean lita = false;
      if (iter.type() == Markup::attributeValue) {
        spec.quote = 0;
        spec.value.assign(iter.charsPointer(), iter.charsLength());
      }
      else {
        spec.quote = iter.text().delimType(lita) && lita ? '\'' : '"';
        spec.value = iter.text().string();
      }
      state = between;
      break;
    }
    default:
      return false;
    }
  }
  // A tag closed by the next one's open delimiter (<a<b>).
  beforeClose_ = space_;
  return state == between && count_ == count;
}

#ifdef SP_NAMESPACE
}
#endif
