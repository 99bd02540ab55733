#include "testdisplay.h"

// A Windows program has no X display to choose: under Wine the one Wine was
// started on serves every window.
void UseAllocatedDisplay() {}
