#pragma once
// Counts the global allocations one thread makes while it has counting switched on. A test
// executable linking this replaces the global operator new (under the address sanitizer it
// uses the sanitizer's allocation hook instead); a plug-in module loaded into the process
// reaches the same operator new, so its allocations count as well.
void startCountingAllocations();
long stopCountingAllocations(); // the allocations since the matching start
