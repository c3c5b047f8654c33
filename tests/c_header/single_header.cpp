// Each public header alone, included twice, as C++.
#include "single_header.c"
