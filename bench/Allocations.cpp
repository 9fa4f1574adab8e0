// The bench binary's global operator new and delete: malloc and free, with every allocation counted.
#include "Allocations.h"

#include <atomic>  // the count, safe should a benchmark library thread allocate
#include <cstdlib> // malloc, aligned_alloc and free
#include <new>     // the replaced operators, std::bad_alloc and std::align_val_t

namespace {

// Every form of new goes through one of two helpers that raise this shared count and then ask the
// C heap for memory, so direct malloc calls are not counted. The throwing forms pass the result
// through OrThrow, the nothrow forms return it as it is, and every delete ends in free. The
// constant initialiser makes the count ready before any static constructor can allocate.
std::atomic<std::size_t> Allocations{0};

void* Allocate(std::size_t Size) noexcept {
    // Counted before malloc runs, so a request that fails counts too. Relaxed order is enough: no
    // other data is published through the count.
    Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which OrThrow would take for exhausted memory, so an empty
    // request asks for one byte.
    return std::malloc(Size ? Size : 1);
}

void* AllocateAligned(std::size_t Size, std::align_val_t Alignment) noexcept {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    // aligned_alloc wants a size that is a whole multiple of the alignment.
    const auto Align = static_cast<std::size_t>(Alignment);
    // Rounds up: 100 bytes at alignment 64 become 128, while 64 stay 64. Size 0 rounds to 0, so
    // one whole alignment is added.
    return std::aligned_alloc(Align, (Size + Align - 1) / Align * Align + (Size ? 0 : Align));
}

void* OrThrow(void* Pointer) {
    if (!Pointer) throw std::bad_alloc();
    return Pointer;
}

} // namespace

std::size_t AllocationCount() { return Allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t Size) { return OrThrow(Allocate(Size)); }
void* operator new[](std::size_t Size) { return OrThrow(Allocate(Size)); }
// Null reaches the caller here, as the nothrow form promises.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept { return Allocate(Size); }
void* operator new(std::size_t Size, std::align_val_t Alignment) {
    return OrThrow(AllocateAligned(Size, Alignment));
}
void* operator new[](std::size_t Size, std::align_val_t Alignment) {
    return OrThrow(AllocateAligned(Size, Alignment));
}
void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(Size, Alignment);
}
void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept {
    return AllocateAligned(Size, Alignment);
}

// free takes blocks from malloc and aligned_alloc alike and ignores null, so the forms below need
// neither size nor alignment.
void operator delete(void* Pointer) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, std::size_t) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, std::size_t) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, const std::nothrow_t&) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, const std::nothrow_t&) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, std::align_val_t) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, std::align_val_t) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, std::size_t, std::align_val_t) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, std::size_t, std::align_val_t) noexcept { std::free(Pointer); }
void operator delete(void* Pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free(Pointer); }
void operator delete[](void* Pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(Pointer);
}
