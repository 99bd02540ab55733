#pragma once

#include <string>

// The test command runs several virtual X servers and lets CTest hand each GUI
// test one of them ("display" resources, one slot per server): GUI tests then
// run side by side without taking each other's keyboard focus. A test given a
// display points DISPLAY at it, for itself and the programs it starts. Run
// without an allocation (a plain "xvfb-run ctest"), DISPLAY stays as it is.
// GTK's accessibility bridge is left off (NO_AT_BRIDGE) unless asked for.
void UseAllocatedDisplay();

