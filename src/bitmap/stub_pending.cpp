// Placeholder until the bitmap reader lands.
#include "frame/proc.h"
extern "C" int32_t StreamReadBmp(CharFile *, Proc *) { return 0; }
