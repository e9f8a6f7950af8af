// placeholder
#include "tests/win/support.h"
