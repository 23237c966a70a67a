#pragma once
// The family of the window's monospace texts (the table's times, the log pane).
#include <string>

namespace quillon {

// "Consolas" where it is installed. Elsewhere Tk would take the system's usual
// monospace family, about a tenth wider, and clip the table's third column at
// the window's size: so the first installed family of the same narrow advance
// (Anonymous Pro, 0.55 em like Consolas; then Inconsolata), else "Consolas"
// and the system's choice. Main thread, Tk started.
std::string consolas_family();

}  // namespace quillon
