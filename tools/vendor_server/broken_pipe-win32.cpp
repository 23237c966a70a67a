#include "tools/vendor_server/broken_pipe.h"

namespace quillon::vendor_server {

// Windows raises no signal for a write to a closed connection: the send fails.
void ignore_broken_pipe() {}

}  // namespace quillon::vendor_server
