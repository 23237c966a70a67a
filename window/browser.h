#pragma once
// The platform's web browser.
#include <string>

namespace quillon {

// Opens `url` in the default web browser and returns at once; the outcome is
// not checked and nothing is reported.
void open_in_browser(const std::string& url);

}  // namespace quillon
