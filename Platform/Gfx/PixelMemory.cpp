#include "Platform/Gfx/PixelMemory.h"

#include <sys/mman.h>

#include <cstdint>

namespace gfx {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* allocatePixels(std::size_t bytes) {
    if (bytes < kLargePixelBlock) return ::operator new(bytes);
    const std::size_t size = mappedSize(bytes);
    if (size < bytes) throw std::bad_alloc();
    // Twice the alignment over, then the ends cut off, so the block starts on a 2 MB boundary.
    void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::size_t tail = start + size + kHugePage - (aligned + size); tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(block, size, MADV_HUGEPAGE);  // a hint: without large pages the block still works
#endif
    return block;
}

void releasePixels(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kLargePixelBlock) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, mappedSize(bytes));
}

}  // namespace gfx
