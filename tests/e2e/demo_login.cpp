// quillon_demo_login USER PASSWORD FOLDER [PACKAGE...]: saves a login, a data
// folder and ticked packages into "creds.dat" of the data folder, as the
// window does after a login, so that the service can run without a display.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/credentials.h"
#include "core/error_log.h"
#include "core/startup.h"

int main(int argc, char** argv) {
  using namespace quillon;
  if (argc < 4) {
    std::cerr << "usage: quillon_demo_login USER PASSWORD FOLDER [PACKAGE...]\n";
    return 2;
  }
  try {
    char* startup_args[] = {argv[0], nullptr};
    run_startup(1, startup_args);  // the data folder and "config.ini", as the window has them
    std::vector<std::string> selection(argv + 4, argv + argc);
    write_credentials(credentials_record_from(argv[1], argv[2], argv[3], selection));
  } catch (const std::exception&) {
    std::cerr << "quillon_demo_login: " << describe_current_exception() << "\n";
    return 1;
  }
  return 0;
}
