#include "Fatal.h"

#include <cstdlib>

namespace trexl {

void fatalExit()
{
  exit(fatalExitStatus);
}

} // namespace trexl
