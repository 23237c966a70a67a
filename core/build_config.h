#pragma once
// Values fixed when the program is built.
#include <string>

namespace quillon {

// The HTTPS origin of the vendor's web server ("https://host", no trailing "/").
const std::string& vendor_origin();
// The fixed four-character text of the credentials key.
const std::string& machine_prefix();

// Tests point the program at a local server or use another key prefix.
void set_vendor_origin_for_tests(std::string origin);
void set_machine_prefix_for_tests(std::string prefix);

}  // namespace quillon
