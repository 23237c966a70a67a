#pragma once

namespace quillon {

// The service process's work; returns when the service is to end.
void background_loop();

}  // namespace quillon
