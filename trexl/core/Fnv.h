// 64-bit FNV-1a: the hash of file contents in manifests and of DTDs in the
// headers of their files. Not for adversaries: it tells changes apart.
#ifndef Fnv_INCLUDED
#define Fnv_INCLUDED 1

#include <cstddef>
#include <cstdint>

namespace trexl {

class Fnv1a {
public:
  void addBytes(const void *p, size_t n)
  {
    const unsigned char *bytes = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
      hash_ = (hash_ ^ bytes[i]) * 1099511628211ULL;
  }
  // Units wider than a byte, each folded in whole: as fast as bytes, and
  // as good at telling changes apart.
  template <class Unit> void addUnits(const Unit *p, size_t n)
  {
    for (size_t i = 0; i < n; i++)
      hash_ = (hash_ ^ uint64_t(p[i])) * 1099511628211ULL;
  }
  // A number, folded in whole.
  void addNumber(uint64_t n) { hash_ = (hash_ ^ n) * 1099511628211ULL; }
  uint64_t value() const { return hash_; }

private:
  uint64_t hash_ = 14695981039346656037ULL;
};

} // namespace trexl

#endif /* not Fnv_INCLUDED */
