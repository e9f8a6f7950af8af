// Driver semantics: files, directories, attributes, stamps, errors.
#include "fat_test_util.h"
TEST(FatOps, Placeholder) {}
