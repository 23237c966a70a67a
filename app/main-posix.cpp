// The program's entry on POSIX systems.
#include "app/program.h"

int main(int argc, char** argv) { quillon::run_program(argc, argv); }
