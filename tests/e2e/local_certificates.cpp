// Makes the local vendor server's certificates in a folder, or keeps those there.
#include <exception>
#include <iostream>

#include "tools/vendor_server/test_certificates.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quillon_local_certificates FOLDER\n";
    return 2;
  }
  try {
    quillon::vendor_server::load_or_make_certificates(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "quillon_local_certificates: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
