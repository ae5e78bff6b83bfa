// media_effects_host: the browser and page around media_effects. The
// sub-commands and their options are in commandline.h.
#include <exception>
#include <iostream>

#include "host/commandline.h"

int main(int argc, char** argv) {
  // No exception ends the program with an abort: the user gets its reason
  // and the status of a job that could not run.
  try {
    return host::HostMain(argc, argv, std::cin, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "media_effects_host: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "media_effects_host: an unexpected error\n";
  }
  return 2;
}
