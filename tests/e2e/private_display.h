#pragma once
// An X display of the test's own (Xvfb), so that nothing else on the display
// talks to the program under test and Tk's `send` is allowed.
//
// The server ends with the test process, even when the test is killed: the
// program's window then loses its display and ends too, so a killed run leaves
// no window behind holding the single-instance port.
#include <string>

namespace quillon::test {

class PrivateDisplay {
 public:
  // Starts Xvfb on a free display number; throws when it does not come up.
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // ":N"
  const std::string& name() const { return name_; }

 private:
  int pid_ = -1;
  std::string name_;
};

}  // namespace quillon::test
