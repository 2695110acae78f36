/*
 * Removes the pending files first, since exit() does not return.
 */
#include "core/Fatal.h"

#include "files/PendingFiles.h"

#include <cstdlib>

namespace trexl {

void fatalExit()
{
  removePendingFiles();
  exit(fatalExitStatus);
}

} // namespace trexl
