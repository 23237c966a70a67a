#pragma once
// An X display for tests that open real Tk windows, and a way to drive a Tk
// program running in another process (Tk's own `send`, run from wish).
#include <chrono>
#include <string>

namespace quillon::test {

// The display to use: $DISPLAY when set, else an Xvfb server started on the
// first free display number (left running until the test process ends).
// DISPLAY is set in the environment either way.
const std::string& ensure_x_display();

// Runs `script` in the Tk application named `app` on the test display, through
// `send` from a short-lived wish. Returns the script's result; throws when the
// application cannot be reached or the script fails. With `wait` false the
// script is sent without waiting for it (for one that ends the application).
std::string tk_send(const std::string& app, const std::string& script, bool wait = true);

// Retries tk_send until it succeeds; throws the last failure after `timeout`.
std::string tk_send_when_ready(const std::string& app, const std::string& script,
                               std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace quillon::test
