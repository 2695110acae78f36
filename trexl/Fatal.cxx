/*
 * Cleans up the pending files before exit, since no destructor of an automatic object runs.
 */
#include "Fatal.h"

#include "PendingFiles.h"

#include <cstdlib>

namespace trexl {

void fatalExit()
{
  removePendingFiles();
  exit(fatalExitStatus);
}

} // namespace trexl
