#include "Platform/Gfx/PixelMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace gfx {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// The last large blocks released, kept for the next ones of their size: each frame of a screen is
// a raster of the same size, a document's pages decode into blocks of one size (two a page, on a
// thread of its own, while the loop's thread lets go of a page out of view), and a fresh mapping
// costs its page faults again every time. Blocks over kKeptBlockLimit are never kept, and those
// kept together hold no more than kKeptTotalLimit: the oldest goes first.
constexpr std::size_t kKeptBlockLimit = std::size_t{16} << 20;
constexpr std::size_t kKeptTotalLimit = std::size_t{24} << 20;
constexpr std::size_t kKeptBlocks = 4;
struct KeptBlock {
    void* block;
    std::size_t size;
};
std::mutex gKeptMutex;
KeptBlock gKept[kKeptBlocks];  // oldest first
std::size_t gKeptCount = 0;

void keepShared(void* block, std::size_t size) noexcept;

// Besides, each thread keeps the last large block it released for itself: the frames the loop's
// thread draws find theirs again while a decoder on another thread takes and gives back blocks of
// other sizes, so a frame neither maps memory nor waits for the address space's lock that such a
// decoder holds while it maps and unmaps. When the thread ends, its block joins the shared ones
// (the next decoder, on a thread of its own, finds it there).
struct ThreadKept {
    void* block = nullptr;
    std::size_t size = 0;
    ThreadKept() = default;
    ThreadKept(const ThreadKept&) = delete;
    ThreadKept& operator=(const ThreadKept&) = delete;
    ~ThreadKept() {
        if (block) keepShared(block, size);
    }
};
thread_local ThreadKept tKept;

void* takeKept(std::size_t size) {
    if (tKept.block && tKept.size == size) return std::exchange(tKept.block, nullptr);
    std::lock_guard lock(gKeptMutex);
    for (std::size_t i = gKeptCount; i-- > 0;) {
        if (gKept[i].size != size) continue;
        void* block = gKept[i].block;
        std::copy(gKept + i + 1, gKept + gKeptCount, gKept + i);
        --gKeptCount;
        return block;
    }
    return nullptr;
}

// Keeps `block` among those shared by every thread; the oldest kept go when there are too many.
void keepShared(void* block, std::size_t size) noexcept {
    KeptBlock gone[kKeptBlocks];
    std::size_t goneCount = 0;
    {
        std::lock_guard lock(gKeptMutex);
        std::size_t total = size;
        for (std::size_t i = 0; i < gKeptCount; ++i) total += gKept[i].size;
        std::size_t oldest = 0;  // the ones that go
        while (oldest < gKeptCount && (gKeptCount - oldest + 1 > kKeptBlocks || total > kKeptTotalLimit)) {
            total -= gKept[oldest].size;
            gone[goneCount++] = gKept[oldest++];
        }
        std::copy(gKept + oldest, gKept + gKeptCount, gKept);
        gKeptCount -= oldest;
        gKept[gKeptCount++] = KeptBlock{block, size};
    }
    for (std::size_t i = 0; i < goneCount; ++i) ::munmap(gone[i].block, gone[i].size);
}

// `size` bytes (a multiple of 2 MB) mapped on a 2 MB boundary, reading as zeros.
void* mapAligned(std::size_t size) {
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

// Shared pages. Blocks are cut from the start of the page being filled, one after the other; a
// page goes back to the system when the last block cut from it is released, except the page
// being filled, which is filled again from its start. What lies past the furthest point ever
// handed out of it still reads as zeros.
constexpr std::size_t kSharedAlignment = 64;
std::mutex gSharedMutex;
std::uintptr_t gFilling = 0;
std::size_t gFillingUsed = 0, gFillingTouched = 0;
std::unordered_map<std::uintptr_t, std::size_t>& sharedBlocksAlive() {  // per page
    static auto* alive = new std::unordered_map<std::uintptr_t, std::size_t>();  // outlives every raster
    return *alive;
}

void* allocateShared(std::size_t bytes, bool zeros) {
    const std::size_t size = (bytes + kSharedAlignment - 1) & ~(kSharedAlignment - 1);
    std::uintptr_t block = 0;
    bool used = false;
    {
        std::lock_guard lock(gSharedMutex);
        auto& alive = sharedBlocksAlive();
        if (!gFilling || gFillingUsed + size > kHugePage) {
            const auto page = reinterpret_cast<std::uintptr_t>(mapAligned(kHugePage));
            alive.emplace(page, 0);
            // The page filled so far stays with the blocks cut from it; with none, it goes now.
            if (gFilling && alive[gFilling] == 0) {
                alive.erase(gFilling);
                ::munmap(reinterpret_cast<void*>(gFilling), kHugePage);
            }
            gFilling = page;
            gFillingUsed = gFillingTouched = 0;
        }
        block = gFilling + gFillingUsed;
        used = gFillingUsed < gFillingTouched;
        gFillingUsed += size;
        gFillingTouched = std::max(gFillingTouched, gFillingUsed);
        ++alive[gFilling];
    }
    if (zeros && used) std::memset(reinterpret_cast<void*>(block), 0, bytes);
    return reinterpret_cast<void*>(block);
}

void releaseShared(void* block) noexcept {
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(block) & ~(kHugePage - 1);
    std::lock_guard lock(gSharedMutex);
    auto& alive = sharedBlocksAlive();
    auto it = alive.find(page);
    if (it == alive.end() || --it->second > 0) return;
    if (page == gFilling) {
        gFillingUsed = 0;
        return;
    }
    alive.erase(it);
    ::munmap(reinterpret_cast<void*>(page), kHugePage);
}

}  // namespace

void* allocatePixels(std::size_t bytes, PixelContents contents) {
    const bool zeros = contents == PixelContents::Zeros;
    if (bytes < kSharedPixelBlock) {
        void* block = ::operator new(bytes);
        if (zeros) std::memset(block, 0, bytes);
        return block;
    }
    if (bytes < kLargePixelBlock) return allocateShared(bytes, zeros);
    const std::size_t size = mappedSize(bytes);
    if (size < bytes) throw std::bad_alloc();
    if (void* kept = takeKept(size)) {
        if (zeros) std::memset(kept, 0, bytes);
        return kept;
    }
    return mapAligned(size);  // a fresh mapping reads as zeros
}

void releasePixels(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kSharedPixelBlock) {
        ::operator delete(block);
        return;
    }
    if (bytes < kLargePixelBlock) {
        releaseShared(block);
        return;
    }
    const std::size_t size = mappedSize(bytes);
    if (size > kKeptBlockLimit) {
        ::munmap(block, size);
    } else if (!tKept.block) {
        tKept.block = block;  // set in place: a ThreadKept made for the assignment would give it away
        tKept.size = size;
    } else {
        keepShared(block, size);
    }
}

void preparePixels(std::size_t bytes) {
    if (bytes < kLargePixelBlock) return;
    const std::size_t size = mappedSize(bytes);
    if (size < bytes) return;
    if (tKept.block && tKept.size == size) return;
    {
        std::lock_guard lock(gKeptMutex);
        for (std::size_t i = 0; i < gKeptCount; ++i)
            if (gKept[i].size == size) return;
    }
    void* block = nullptr;
    try {
        block = mapAligned(size);
    } catch (const std::bad_alloc&) {
        return;  // the frame maps its own memory, as it would have
    }
    // A write to each small page brings in the large page under it, or the page itself where
    // the system gives small pages only.
    auto* bytesOf = static_cast<volatile unsigned char*>(block);
    for (std::size_t at = 0; at < size; at += 4096) bytesOf[at] = 0;
    keepShared(block, size);  // made for another thread: not this one's own
}

}  // namespace gfx
