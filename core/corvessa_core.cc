// corvessa_core: the container program.
#include "core/unit1.h"

int main(int argc, char** argv) { return cv::CoreMain(argc, argv); }
