/*
 * Ignores SIGPIPE process-wide, so writing to a closed socket returns an error.
 */
#include "tools/vendor_server/broken_pipe.h"

#include <signal.h>

namespace quillon::vendor_server {

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

}  // namespace quillon::vendor_server
