/*
 * On Linux, marking the running copy does nothing; the function body is empty.
 */
#include "util/runningmark.h"

void MarkRunningCopy() {}
