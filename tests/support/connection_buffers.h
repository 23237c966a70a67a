#pragma once
// How far a local server can run ahead of a client that has stopped reading.
#include <cstddef>

namespace quillon::test {

// The most body bytes that a loopback TCP connection can hold between a server
// and a client that no longer reads: the largest receive and send buffers the
// system may grow them to, one server write and the client library's buffer,
// and never less than 32 MiB.
std::size_t loopback_bytes_in_flight();

// The system's largest TCP receive and send buffers together; 0 where they are
// not known (one file per platform).
std::size_t largest_tcp_buffers();

}  // namespace quillon::test
