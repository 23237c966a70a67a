#pragma once

namespace quillon::vendor_server {

// A reply written to a client that has gone must fail, not end the process.
void ignore_broken_pipe();

}  // namespace quillon::vendor_server
