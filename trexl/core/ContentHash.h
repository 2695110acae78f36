// The hash of a file's content that manifests give (XXH3, 64 bits), and
// the one of the manifests before it (64-bit FNV-1a). Not for
// adversaries: they tell changes apart.
#ifndef ContentHash_INCLUDED
#define ContentHash_INCLUDED 1

#include "core/Fnv.h"

#include <cstddef>
#include <cstdint>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace trexl {

class ContentHash {
public:
  enum Kind { fnv1a, xxh3 };
  explicit ContentHash(Kind kind = xxh3) : kind_(kind) { XXH3_64bits_reset(&state_); }
  void add(const void *p, size_t n)
  {
    if (kind_ == xxh3)
      XXH3_64bits_update(&state_, p, n);
    else
      fnv_.addBytes(p, n);
  }
  uint64_t value() const { return kind_ == xxh3 ? XXH3_64bits_digest(&state_) : fnv_.value(); }
  // The hash of `n` bytes at `p`.
  static uint64_t of(const void *p, size_t n, Kind kind = xxh3)
  {
    ContentHash hash(kind);
    hash.add(p, n);
    return hash.value();
  }

private:
  Kind kind_;
  XXH3_state_t state_;
  Fnv1a fnv_;
};

} // namespace trexl

#endif /* not ContentHash_INCLUDED */
