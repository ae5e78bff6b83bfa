#include "base/stringutils.h"
#include <gtest/gtest.h>
