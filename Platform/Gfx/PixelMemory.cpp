#include "Platform/Gfx/PixelMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace gfx {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// The last large block released, kept for the next one of its size: each frame of a screen is a
// raster of the same size, and a fresh mapping costs its page faults again every time. Blocks
// over this size are never kept, so what is held unused stays within it.
constexpr std::size_t kKeptBlockLimit = std::size_t{16} << 20;
std::mutex gKeptMutex;
void* gKept = nullptr;
std::size_t gKeptSize = 0;

void* takeKept(std::size_t size) {
    std::lock_guard lock(gKeptMutex);
    if (!gKept || gKeptSize != size) return nullptr;
    void* block = gKept;
    gKept = nullptr;
    return block;
}

}  // namespace

void* allocatePixels(std::size_t bytes, PixelContents contents) {
    const bool zeros = contents == PixelContents::Zeros;
    if (bytes < kLargePixelBlock) {
        void* block = ::operator new(bytes);
        if (zeros) std::memset(block, 0, bytes);
        return block;
    }
    const std::size_t size = mappedSize(bytes);
    if (size < bytes) throw std::bad_alloc();
    if (void* kept = takeKept(size)) {
        if (zeros) std::memset(kept, 0, bytes);
        return kept;
    }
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
    return block;  // a fresh mapping reads as zeros
}

void releasePixels(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kLargePixelBlock) {
        ::operator delete(block);
        return;
    }
    std::size_t size = mappedSize(bytes);
    if (size <= kKeptBlockLimit) {  // kept in place of the one kept before, which goes
        std::lock_guard lock(gKeptMutex);
        std::swap(block, gKept);
        std::swap(size, gKeptSize);
    }
    if (block) ::munmap(block, size);
}

}  // namespace gfx
