#include "Fatal.h"

#include <cstdlib>

namespace trexl {

void fatalExit()
{
  exit(1);
}

} // namespace trexl
