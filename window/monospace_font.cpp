#include "window/monospace_font.h"

#include <algorithm>

#include "window/tk.h"

namespace quillon {

std::string consolas_family() {
  const tk::Words installed = tk::split_list(tk::call({"font", "families"}));
  for (const char* family : {"Consolas", "Anonymous Pro", "Inconsolata"}) {
    if (std::find(installed.begin(), installed.end(), family) != installed.end()) return family;
  }
  return "Consolas";
}

}  // namespace quillon
