#include "base/stringencode.h"
#include <gtest/gtest.h>
