#include "common/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tnv {

namespace {

// The standard descriptors that were closed when the run began, one bit each.
unsigned g_closed = 0;

}  // namespace

void open_standard_descriptors() {
  // Standard input is opened for writing only and standard output for reading only, so that using them
  // fails with EBADF; standard error goes to /dev/null.
  const int flags[] = {O_WRONLY, O_RDONLY, O_WRONLY};
  for (int fd = 0; fd < 3; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open takes the lowest free descriptor: the ones below fd are open already, so it is fd itself.
    if (open("/dev/null", flags[fd]) < 0) return;
    g_closed |= 1u << fd;
  }
}

bool was_closed(int fd) { return fd >= 0 && fd < 3 && (g_closed >> fd & 1u) != 0; }

}  // namespace tnv
