#include "tests/support/temp_dir.h"

namespace quillon::test {

// The tests know no second volume on Windows; the moves across volumes are skipped.
std::filesystem::path other_volume_root() { return {}; }

}  // namespace quillon::test
