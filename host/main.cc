// media_effects_host: the browser and page around media_effects. The
// sub-commands and their options are in commandline.h.
#include <iostream>

#include "host/commandline.h"

int main(int argc, char** argv) {
  return host::HostMain(argc, argv, std::cin, std::cout, std::cerr);
}
