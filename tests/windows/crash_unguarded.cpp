// A program that faults outside any guard. Under the Wine wrapper it must end with a
// failing status instead of waiting for ever behind a crash dialog on the invisible display.
#include <cstdint>

volatile uintptr_t gNowhere = 0;

int main() {
    return *reinterpret_cast<volatile int*>(gNowhere);
}
