#pragma once
// Memory for large rasters (a screen-sized frame, a whole-screen picture resampled to the device).
// Such a block is mapped on its own, in 2 MB pages where the system offers them: filling a fresh
// screen-sized raster in 4 KB pages costs hundreds of page faults, which on a virtual machine
// cost more than drawing the screen. The last large block a thread released is kept for that
// thread's next one of its size (a screen's next frame), and one more for any thread. Middling blocks (a skin picture and its surface) are cut one
// after the other from shared 2 MB pages, so that they too fault once per page without each
// holding a page several times its size. Small blocks come from the ordinary heap. A block is
// handed out as it comes unless its caller asks for zeros (a raster's byte vector sets its bytes
// itself).
#include <cstddef>
#include <new>

namespace gfx {

// Blocks of at least this many bytes are mapped on their own.
inline constexpr std::size_t kLargePixelBlock = std::size_t{1} << 20;
// Blocks from this size up to a large one share 2 MB pages (a picture of a few hundred points).
inline constexpr std::size_t kSharedPixelBlock = std::size_t{256} << 10;

enum class PixelContents { Any, Zeros };
void* allocatePixels(std::size_t bytes, PixelContents contents = PixelContents::Any);
void releasePixels(void* block, std::size_t bytes) noexcept;
// Makes ready the memory of a large block of `bytes` (a frame about to be drawn): maps it, brings
// its pages in and keeps it for the next block of its size, unless one is kept already. Done on
// another thread while the screen is being built, it takes the page faults off the first frame.
void preparePixels(std::size_t bytes);

// The allocator of a raster's byte vector.
template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocatePixels(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { releasePixels(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace gfx
