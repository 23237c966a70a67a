#include "service/background_loop.h"

namespace quillon {

// The service loop is not built yet: the service process ends after start-up.
void background_loop() {}

}  // namespace quillon
