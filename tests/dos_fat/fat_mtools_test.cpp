#include "fat_test_util.h"
