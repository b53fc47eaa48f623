/*
 * Counts a thread's allocations between a start and a stop by standing in for the global operator
 * new and delete. The flag and the counter are thread-local, so other threads neither disturb the
 * count nor need a lock. In a normal build the operators end in malloc, aligned_alloc and free;
 * under the address sanitizer only its hook is defined.
 */
#include "tests/common/AllocationCounter.h"
#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
} // namespace

// Starts again from zero, so calls do not nest: a second start drops what the first had counted.
void startCountingAllocations() {
    tAllocations = 0;
    tCounting = true;
}

long stopCountingAllocations() {
    tCounting = false;
    return tAllocations;
}

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in an #if of its own, since a preprocessor without __has_feature could not parse the call
// in a joint condition.
#define ORVANE_UNDER_ASAN 1
#endif
#endif

#if defined(ORVANE_UNDER_ASAN)
// The address sanitizer's allocator must stay in charge of new and delete; its allocation
// hook counts instead.
extern "C" __attribute__((visibility("default"))) void __sanitizer_malloc_hook(const volatile void*,
                                                                               std::size_t) {
    // The hook sees direct malloc calls as well, which the operators of the other branch do not
    // count.
    if (tCounting) ++tAllocations;
}
#else
namespace {
// malloc may answer null for 0 bytes, which would pass for lack of memory, so at least 1 is
// requested. The count goes up before the attempt and so includes failed ones.
void* allocate(std::size_t size) {
    if (tCounting) ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// The size is rounded up: 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128, and 0 bytes
// become 64.
void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (tCounting) ++tAllocations;
    const std::size_t align = std::size_t(alignment);
    // aligned_alloc wants a size that is a whole multiple of the alignment.
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
// The no-throw forms too: the module creates its instances with them, and a sanitizer's
// own versions would pair their allocations with the deletes below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (tCounting) ++tAllocations;
    return std::malloc(size ? size : 1);
}
// Forwards without counting, so an array allocation counts once.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    // An exception leaving this noexcept function would end the process, so bad_alloc becomes null
    // here.
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
// This and the other deletes all use free, which takes blocks from malloc and aligned_alloc alike;
// size and alignment are not needed. An allocator change above must keep that pairing.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#endif
