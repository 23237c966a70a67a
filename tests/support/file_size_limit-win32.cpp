/*
 * The constructor throws every time, so no FileSizeLimit object ever exists on this platform.
 */
#include <stdexcept>

#include "tests/support/file_size_limit.h"

namespace quillon::test {

// Empty, but unique_ptr needs the complete type to destroy it.
struct FileSizeLimit::Saved {};

FileSizeLimit::FileSizeLimit(std::uint64_t) { throw std::runtime_error("no file size limit on Windows"); }

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace quillon::test
