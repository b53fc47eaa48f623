#pragma once
// Counts the global allocations one thread makes while it has counting switched on. The
// stress executable replaces the global operator new for this; a plug-in module loaded
// into the process reaches the same operator new, so its allocations count as well.
void startCountingAllocations();
long stopCountingAllocations(); // the allocations since the matching start
