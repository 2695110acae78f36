#include "Fatal.h"
#include "PendingFiles.h"
#include "trexl.h"

#include <fcntl.h>
#include <unistd.h>

// A closed descriptor 0, 1 or 2 would be handed to the first file opened,
// and the document written into it.
static bool descriptorsReady()
{
  if (fcntl(1, F_GETFD) == -1) {
    static const char msg[] = "trexl: standard output is closed; nothing written\n";
    if (fcntl(2, F_GETFD) != -1)
      (void)!write(2, msg, sizeof(msg) - 1);
    return false;
  }
  for (int fd = 0; fd <= 2; fd += 2)
    if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
      return false;
  return true;
}

int main(int argc, char **argv)
{
  if (!descriptorsReady())
    return trexl::fatalExitStatus;
  trexl::installSignalCleanup();
  OpenSP::TrexlApp app;
  return app.run(argc, argv);
}
