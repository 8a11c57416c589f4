#include "Platform/Gfx/Codecs.h"

#include <png.h>
#include <setjmp.h>
#include <stdio.h>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <thread>

#include "Platform/Base/Threads.h"
#include "Platform/Gfx/PixelMemory.h"

namespace gfx {

ImageFormat sniffFormat(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 8 && std::memcmp(d, pngSig, 8) == 0) return ImageFormat::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

// ---------------------------------------------------------------- limits

namespace {

long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

long long pixelsOf(PixelSize s) { return static_cast<long long>(s.width) * s.height; }

// Averages the rows of a picture, as they arrive, into a raster `factor` times smaller in each
// direction (weighted by alpha, as Bitmap::scaled is, so transparent pixels do not darken).
class RowReducer {
public:
    RowReducer(int width, int height, int factor)
        : width_(width), height_(height), factor_(factor),
          out_(static_cast<int>(ceilDiv(width, factor)), static_cast<int>(ceilDiv(height, factor))),
          sums_(static_cast<std::size_t>(out_.width()) * 4) {}

    void addRow(const std::uint8_t* rgba) {
        for (int x = 0; x < width_; ++x, rgba += 4) {
            std::uint64_t* cell = &sums_[static_cast<std::size_t>(x / factor_) * 4];
            const std::uint64_t a = rgba[3];
            cell[0] += rgba[0] * a;
            cell[1] += rgba[1] * a;
            cell[2] += rgba[2] * a;
            cell[3] += a;
        }
        ++row_;
        if (++rowsInBand_ == factor_ || row_ == height_) flush();
    }

    Bitmap take() { return std::move(out_); }

private:
    void flush() {
        const int outY = (row_ - 1) / factor_;
        for (int ox = 0; ox < out_.width(); ++ox) {
            std::uint64_t* cell = &sums_[static_cast<std::size_t>(ox) * 4];
            const std::uint64_t columns = static_cast<std::uint64_t>(std::min(factor_, width_ - ox * factor_));
            const std::uint64_t count = columns * static_cast<std::uint64_t>(rowsInBand_);
            Rgba px;
            if (cell[3] > 0) {
                px.r = static_cast<std::uint8_t>((cell[0] + cell[3] / 2) / cell[3]);
                px.g = static_cast<std::uint8_t>((cell[1] + cell[3] / 2) / cell[3]);
                px.b = static_cast<std::uint8_t>((cell[2] + cell[3] / 2) / cell[3]);
                px.a = static_cast<std::uint8_t>((cell[3] + count / 2) / count);
            }
            out_.setPixel(ox, outY, px);
            cell[0] = cell[1] = cell[2] = cell[3] = 0;
        }
        rowsInBand_ = 0;
    }

    int width_, height_, factor_;
    Bitmap out_;
    std::vector<std::uint64_t> sums_;
    int row_ = 0;
    int rowsInBand_ = 0;
};

}  // namespace

int reductionFactor(PixelSize s, const DecodeLimits& limits) {
    if (s.width <= 0 || s.height <= 0) return 1;
    long long k = 1;
    if (limits.fitWidth > 0 || limits.fitHeight > 0) {
        const long long kw = limits.fitWidth > 0 ? s.width / limits.fitWidth : s.width;
        const long long kh = limits.fitHeight > 0 ? s.height / limits.fitHeight : s.height;
        k = std::max(1LL, std::min(kw, kh));
    }
    const long long maxPixels = std::max(1LL, limits.maxPixels);
    auto reduced = [&](long long f) { return ceilDiv(s.width, f) * ceilDiv(s.height, f); };
    if (reduced(k) > maxPixels) {
        k = std::max(k, static_cast<long long>(std::sqrt(static_cast<double>(pixelsOf(s)) / maxPixels)));
        while (reduced(k) > maxPixels) ++k;
    }
    k = std::max(k, ceilDiv(std::max(s.width, s.height), std::max(1, limits.maxSide)));
    return static_cast<int>(std::min<long long>(k, std::max(s.width, s.height)));
}

// ---------------------------------------------------------------- PNG

namespace {

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->at) png_error(png, "truncated");
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

void onPngWarning(png_structp, png_const_charp) {}

// The whole picture at its own size, through the simplified reader (colour handling as always).
std::optional<Bitmap> decodePngWhole(const std::uint8_t* data, std::size_t size) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) return std::nullopt;
    img.format = PNG_FORMAT_RGBA;
    Bitmap bmp(static_cast<int>(img.width), static_cast<int>(img.height));
    if (bmp.isEmpty() || !png_image_finish_read(&img, nullptr, bmp.data(), static_cast<png_int_32>(bmp.stride()), nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    return bmp;
}

// The picture reduced by `factor`, row by row: one row of the source is held at a time.
// Interlaced pictures cannot be read so (their rows come in passes) and are refused.
std::optional<Bitmap> decodePngReduced(const std::uint8_t* data, std::size_t size, PixelSize source, int factor) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, onPngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    // Made before the jump point, so a longjmp back here leaves them intact.
    PngSource src{data, size};
    RowReducer reducer(source.width, source.height, factor);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(source.width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &src, readPngBytes);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != static_cast<png_uint_32>(source.width) ||
        png_get_image_height(png, info) != static_cast<png_uint_32>(source.height) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != row.size()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    for (int y = 0; y < source.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        reducer.addRow(row.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return reducer.take();
}

std::optional<DecodedPicture> decodePngPicture(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (sniffFormat(data, size) != ImageFormat::Png) return std::nullopt;
    // Absurd sizes are refused from the header, before anything is allocated or inflated.
    auto source = readPixelSize(data, size);
    if (!source || pixelsOf(*source) > kMaxPngSourcePixels) return std::nullopt;
    const int factor = reductionFactor(*source, limits);
    auto bitmap = factor == 1 ? decodePngWhole(data, size) : decodePngReduced(data, size, *source, factor);
    if (!bitmap) return std::nullopt;
    return DecodedPicture{std::move(*bitmap), *source};
}

}  // namespace

std::optional<Bitmap> decodePng(const std::uint8_t* data, std::size_t size) {
    auto picture = decodePngPicture(data, size, DecodeLimits{});
    if (!picture) return std::nullopt;
    return std::move(picture->bitmap);
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

}  // namespace

// One pass over the pixels, with fast compression: screen captures are written far more often than
// they are kept, and the size costs little.
Bytes detail::encodePngWithLibpng(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    Bytes out;
    out.reserve(static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height()));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width()), static_cast<png_uint_32>(bitmap.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
    png_write_info(png, info);
    const std::uint8_t* pixels = bitmap.data();
    for (int y = 0; y < bitmap.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * bitmap.stride()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

constexpr std::uint32_t kAdlerBase = 65521;
// The most bytes whose sums fit 32 bits before they are reduced (zlib's NMAX), a multiple of 16.
constexpr std::size_t kAdlerBlock = 5552;

}  // namespace

std::uint32_t detail::adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t n) {
    std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (n > 0) {
        std::size_t block = std::min(n, kAdlerBlock);
        n -= block;
#if defined(__SSE2__)
        // Each sixteen bytes b0..b15 add their sum to s1, and to s2 sixteen times s1 as it was
        // plus 16*b0 + 15*b1 + ... + 1*b15. Kept in lanes: the byte sums, the running total of
        // the byte sums before each step, and the weighted sums; added up at the end of a block.
        const std::size_t steps = block / 16;
        const __m128i zero = _mm_setzero_si128();
        const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
        const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
        __m128i sums = zero, before = zero, weighted = zero;
        for (std::size_t k = 0; k < steps; ++k, data += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
        }
        auto total = [](__m128i v) {
            alignas(16) std::uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
            return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
        };
        s2 += 16 * steps * s1 + 16 * total(before) + total(weighted);
        s1 += total(sums);
        block -= steps * 16;
#endif
        for (; block > 0; --block) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= kAdlerBase;
        s2 %= kAdlerBase;
    }
    return static_cast<std::uint32_t>(s2 << 16 | s1);
}

namespace {

// The file libpng writes with the settings above, written here with the filter choice done
// sixteen bytes at a time: for a screen capture, libpng's byte-by-byte choice cost about as much
// as the compression. Each row is filtered as libpng filters it: with SUB or UP, whichever gives
// the smaller sum of the bytes read as distances from zero (UP only when strictly smaller), the
// previous row of the first row being zeros. The filtered rows go through zlib (level 1, filtered
// strategy, full window) and the stream is cut into IDAT chunks of 8 KB. zlib writes the
// compressed body; its two-byte header and its checksum, which zlib works out a byte at a time,
// are written here.
//
// A picture of more than one segment of filtered rows (a screen capture) is compressed a segment
// at a time, the segments side by side on several threads. Each segment starts with the 32 KB
// before it as its dictionary, so matches reach back across a seam as they do in one stream, and
// ends on a byte boundary (a sync flush) for the next to follow. The file decodes to the same
// rows; its bytes differ from libpng's only in how the stream is cut into blocks, and they depend
// on the picture alone, not on the number of threads. A picture of one segment is libpng's file
// byte for byte.

constexpr std::size_t kIdatChunk = 8192;
constexpr std::size_t kWindowBytes = 32 * 1024;
constexpr unsigned kMostThreads = 4;  // the calling thread included

// Sum of the bytes of a - b as distances from zero (a byte of 128 or more is negative).
std::size_t distanceSum(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::size_t sum = 0, i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (; i + 16 <= n; i += 16) {
        const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m128i distance = _mm_min_epu8(d, _mm_sub_epi8(zero, d));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(distance, zero));
    }
    sum = static_cast<std::size_t>(_mm_cvtsi128_si64(acc)) +
          static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
    for (; i < n; ++i) {
        const unsigned v = static_cast<std::uint8_t>(a[i] - b[i]);
        sum += v < 128 ? v : 256 - v;
    }
    return sum;
}

void subtractBytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(a[i] - b[i]);
}

void appendBigEndian(Bytes& out, std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void appendChunk(Bytes& out, const char* type, const std::uint8_t* data, std::size_t n) {
    appendBigEndian(out, static_cast<std::uint32_t>(n));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (n) out.insert(out.end(), data, data + n);
    appendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Rows [from, to) of the bitmap, each filtered behind its filter byte, into `out`.
void filterRows(const Bitmap& bitmap, std::size_t from, std::size_t to, const std::uint8_t* zeros, std::uint8_t* out) {
    constexpr std::size_t kPixel = 4;
    const std::size_t rowBytes = bitmap.stride();
    for (std::size_t y = from; y < to; ++y, out += rowBytes + 1) {
        const std::uint8_t* row = bitmap.data() + y * rowBytes;
        const std::uint8_t* above = y ? row - rowBytes : zeros;
        const std::size_t sub =
            distanceSum(row, zeros, kPixel) + distanceSum(row + kPixel, row, rowBytes - kPixel);
        const std::size_t up = distanceSum(row, above, rowBytes);
        if (up < sub) {
            out[0] = 2;
            subtractBytes(out + 1, row, above, rowBytes);
        } else {
            out[0] = 1;
            std::memcpy(out + 1, row, kPixel);
            subtractBytes(out + 1 + kPixel, row + kPixel, row, rowBytes - kPixel);
        }
    }
}

}  // namespace

// The pieces of a file written in segments; named, as the writer's work holds them.
namespace pngsegments {

struct Segment {
    std::size_t firstRow = 0, rows = 0;
    Bytes body;  // raw deflate, ending on a byte boundary (or the stream's end for the last)
    std::uint32_t adler = 1;  // of this segment's filtered rows alone
    bool ok = false;
};

// One zlib stream, reset for each segment a thread compresses. Its state (a quarter of a
// megabyte: window, hash chains, pending output) and the batch of rows being filtered are cut
// from one block of pixel memory, which lies in 2 MB pages: from the heap they cost each thread
// some eighty page faults.
class SegmentCompressor {
public:
    explicit SegmentCompressor(std::size_t stride)
        : zeros_(stride), work_(static_cast<std::uint8_t*>(allocatePixels(kWorkBytes))) {
        z_.zalloc = &SegmentCompressor::take;
        z_.zfree = &SegmentCompressor::give;
        z_.opaque = this;
        // A raw body (negative window bits): the compressed bytes without header or checksum.
        ready_ = deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_FILTERED) == Z_OK;
    }
    ~SegmentCompressor() {
        if (ready_) deflateEnd(&z_);
        releasePixels(work_, kWorkBytes);
    }
    SegmentCompressor(const SegmentCompressor&) = delete;
    SegmentCompressor& operator=(const SegmentCompressor&) = delete;

    void compress(const Bitmap& bitmap, Segment& seg, bool last) {
        if (!ready_ || deflateReset(&z_) != Z_OK || bitmap.stride() != zeros_.size()) return;
        const std::size_t line = bitmap.stride() + 1;
        if (seg.firstRow > 0) {
            // The window's worth of filtered rows before the segment, as the stream had them.
            const std::size_t before = std::min(seg.firstRow, (kWindowBytes + line - 1) / line);
            std::uint8_t* rows = batch(before * line);
            filterRows(bitmap, seg.firstRow - before, seg.firstRow, zeros_.data(), rows);
            const std::size_t n = std::min(before * line, kWindowBytes);
            if (deflateSetDictionary(&z_, rows + before * line - n, static_cast<uInt>(n)) != Z_OK) return;
        }
        // Rows are filtered into a batch and compressed a batch at a time.
        const std::size_t batchRows = std::max<std::size_t>(1, (64 * 1024) / line);
        // Grown as needed: a capture compresses to a few KB a segment, and memory handed out
        // zeroed but never written still costs a page fault per page.
        seg.body.resize(kIdatChunk);
        z_.next_out = seg.body.data();
        z_.avail_out = static_cast<uInt>(seg.body.size());
        for (std::size_t y = seg.firstRow, end = seg.firstRow + seg.rows; y < end;) {
            const std::size_t rows = std::min(batchRows, end - y), bytes = rows * line;
            std::uint8_t* filtered = batch(bytes);
            filterRows(bitmap, y, y + rows, zeros_.data(), filtered);
            y += rows;
            seg.adler = detail::adler32(seg.adler, filtered, bytes);
            z_.next_in = filtered;
            z_.avail_in = static_cast<uInt>(bytes);
            const int flush = y < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            for (;;) {
                if (z_.avail_out == 0) {
                    const std::size_t used = seg.body.size();
                    seg.body.resize(used * 2);
                    z_.next_out = seg.body.data() + used;
                    z_.avail_out = static_cast<uInt>(seg.body.size() - used);
                }
                const int rc = deflate(&z_, flush);
                if (rc == Z_STREAM_END) break;
                if (rc != Z_OK && rc != Z_BUF_ERROR) return;
                // Done with the batch once it is all in and, after a sync flush, all out; the
                // end of the stream is Z_STREAM_END above.
                if (flush == Z_NO_FLUSH && z_.avail_in == 0) break;
                if (flush == Z_SYNC_FLUSH && z_.avail_in == 0 && z_.avail_out > 0) break;
            }
        }
        seg.body.resize(seg.body.size() - z_.avail_out);
        seg.ok = true;
    }

private:
    // zlib's state at level 1 with a full window and memory level 8 takes about 262 KB; what
    // does not fit (another zlib's larger state) comes from the heap. The batch of filtered rows
    // follows it (64 KB, or one longer row, which comes from the heap).
    static constexpr std::size_t kZlibBytes = 320 * 1024, kBatchBytes = 96 * 1024;
    static constexpr std::size_t kWorkBytes = kZlibBytes + kBatchBytes;
    std::uint8_t* batch(std::size_t bytes) {
        if (bytes <= kBatchBytes) return work_ + kZlibBytes;
        longRows_.resize(bytes);
        return longRows_.data();
    }
    static voidpf take(voidpf self, uInt items, uInt size) {
        auto* c = static_cast<SegmentCompressor*>(self);
        const std::size_t bytes = (std::size_t{items} * size + 63) & ~std::size_t{63};
        if (c->used_ + bytes <= kZlibBytes) {
            void* p = c->work_ + c->used_;
            c->used_ += bytes;
            return p;
        }
        return std::malloc(std::size_t{items} * size);
    }
    static void give(voidpf self, voidpf p) {
        auto* c = static_cast<SegmentCompressor*>(self);
        const auto* b = static_cast<const std::uint8_t*>(p);
        if (b < c->work_ || b >= c->work_ + kZlibBytes) std::free(p);
    }

    const std::vector<std::uint8_t> zeros_;
    std::vector<std::uint8_t> longRows_;
    std::uint8_t* work_;
    std::size_t used_ = 0;
    z_stream z_{};
    bool ready_ = false;
};

// The file's IDAT chunks, 8 KB of the stream each, from the stream's pieces as they come.
class IdatWriter {
public:
    explicit IdatWriter(Bytes& out) : out_(out) {}
    void add(const std::uint8_t* data, std::size_t n) {
        while (n > 0) {
            if (filled_ == 0) {
                start_ = out_.size();
                out_.insert(out_.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T'});
            }
            const std::size_t take = std::min(n, kIdatChunk - filled_);
            out_.insert(out_.end(), data, data + take);
            data += take;
            n -= take;
            filled_ += take;
            if (filled_ == kIdatChunk) close();
        }
    }
    void finish() {
        if (filled_ > 0) close();
    }

private:
    void close() {
        for (int k = 0; k < 4; ++k) out_[start_ + k] = static_cast<std::uint8_t>(filled_ >> (24 - 8 * k));
        appendBigEndian(out_, static_cast<std::uint32_t>(crc32(0L, out_.data() + start_ + 4, static_cast<uInt>(filled_ + 4))));
        filled_ = 0;
    }
    Bytes& out_;
    std::size_t start_ = 0, filled_ = 0;
};

}  // namespace pngsegments

namespace {

// The file's header: signature and IHDR chunk.
Bytes pngHeader(std::size_t width, std::size_t height) {
    Bytes out;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), signature, signature + 8);
    Bytes header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    appendChunk(out, "IHDR", header.data(), header.size());
    return out;
}

// Pictures written by libpng itself: small ones get a smaller zlib window from libpng, and one
// pixel wide or high fewer filters; those are few bytes.
bool writtenByLibpng(std::size_t width, std::size_t height) {
    return width < 2 || height < 2 || (width * 4 + 1) * height <= 16384;
}

}  // namespace

// The segments of a picture of one size and the threads that compress them. Each thread takes
// the next segment nobody has taken. Short of memory, a thread takes none or leaves the one it
// took unwritten, and the file is not made.
struct PngWriter::Work {
    using Segment = pngsegments::Segment;
    using SegmentCompressor = pngsegments::SegmentCompressor;
    std::size_t width = 0, height = 0, stride = 0;
    std::vector<Segment> segments;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable handedOver;
    const Bitmap* bitmap = nullptr;  // set once, with `over` or without
    bool over = false;               // the picture is handed over, or none will be
    std::jthread helpers;  // the first helper, which starts the others and ends after them

    void compressSegments(SegmentCompressor& compressor, const Bitmap& picture) {
        for (std::size_t i; (i = next.fetch_add(1)) < segments.size();)
            compressor.compress(picture, segments[i], i + 1 == segments.size());
    }
    // A helper starts `others` more (threads cost their starter a while each, so the caller
    // starts one) and waits for the picture. It ends after the helpers it started.
    void help(std::size_t others) noexcept {
        std::vector<std::jthread> started;
        try {
            started.reserve(others);
            for (std::size_t k = 0; k < others; ++k) started.push_back(base::startThreadElsewhere([this] { help(0); }));
        } catch (const std::exception&) {
            // Fewer threads (none when the system has none to give): the others share the work.
        }
        try {
            const Bitmap* picture = nullptr;
            {
                std::unique_lock lock(mutex);
                handedOver.wait(lock, [&] { return over; });
                picture = bitmap;
            }
            // Made only now: its memory, made ready while the picture is drawn, slowed the
            // drawing more than it saved.
            if (!picture) return;
            SegmentCompressor compressor(stride);
            compressSegments(compressor, *picture);
        } catch (const std::bad_alloc&) {
        }
    }
    void handOver(const Bitmap* picture) {
        {
            std::lock_guard lock(mutex);
            if (over) return;
            bitmap = picture;
            over = true;
        }
        handedOver.notify_all();
    }
    void finishHelpers() {
        handOver(nullptr);
        if (helpers.joinable()) helpers.join();
    }
};

PngWriter::PngWriter(int width, int height) : work_(std::make_unique<Work>()) {
    Work& w = *work_;
    if (width <= 0 || height <= 0) return;
    w.width = static_cast<std::size_t>(width);
    w.height = static_cast<std::size_t>(height);
    w.stride = w.width * 4;
    if (writtenByLibpng(w.width, w.height)) return;
    const std::size_t line = w.stride + 1;
    const std::size_t rowsPerSegment = std::max<std::size_t>(1, detail::kPngSegmentBytes / line);
    w.segments.resize((w.height + rowsPerSegment - 1) / rowsPerSegment);
    for (std::size_t i = 0; i < w.segments.size(); ++i) {
        w.segments[i].firstRow = i * rowsPerSegment;
        w.segments[i].rows = std::min(rowsPerSegment, w.height - w.segments[i].firstRow);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>(std::min(cores, kMostThreads) - 1, w.segments.size() - 1);
    if (helpers == 0) return;
    try {
        w.helpers = base::startThreadElsewhere([&w, helpers] { w.help(helpers - 1); });
    } catch (const std::exception&) {
        // No thread to give: the caller does the work alone.
    }
}

PngWriter::~PngWriter() { work_->finishHelpers(); }

Bytes PngWriter::encode(const Bitmap& bitmap) {
    Work& w = *work_;
    if (bitmap.isEmpty()) return {};
    const auto width = static_cast<std::size_t>(bitmap.width()), height = static_cast<std::size_t>(bitmap.height());
    if (writtenByLibpng(width, height)) return detail::encodePngWithLibpng(bitmap);
    if (width != w.width || height != w.height || bitmap.stride() != w.stride || w.over)
        return PngWriter(bitmap.width(), bitmap.height()).encode(bitmap);
    w.handOver(&bitmap);
    try {
        Work::SegmentCompressor compressor(w.stride);
        w.compressSegments(compressor, bitmap);
    } catch (const std::bad_alloc&) {
    }
    w.finishHelpers();

    const std::size_t line = w.stride + 1;
    std::size_t total = 2 + 4;
    for (const auto& seg : w.segments) {
        if (!seg.ok) return {};
        total += seg.body.size();
    }
    Bytes out = pngHeader(width, height);
    out.reserve(out.size() + total + (total / kIdatChunk + 1) * 12 + 24);
    pngsegments::IdatWriter idat(out);
    // Deflate with a 32 KB window (0x78) at the fastest level (0x01, which makes the pair a
    // multiple of 31).
    const std::uint8_t zlibHeader[2] = {0x78, 0x01};
    idat.add(zlibHeader, 2);
    std::uint32_t adler = 1;
    for (const auto& seg : w.segments) {
        idat.add(seg.body.data(), seg.body.size());
        adler = static_cast<std::uint32_t>(adler32_combine(adler, seg.adler, static_cast<z_off_t>(seg.rows * line)));
    }
    const std::uint8_t checksum[4] = {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16), std::uint8_t(adler >> 8),
                                      std::uint8_t(adler)};
    idat.add(checksum, 4);
    idat.finish();
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

Bytes encodePng(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) return {};
    return PngWriter(bitmap.width(), bitmap.height()).encode(bitmap);
}

// ---------------------------------------------------------------- JPEG

namespace {
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void onJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    longjmp(err->jump, 1);
}
void onJpegMessage(j_common_ptr, int) {}  // warnings stay quiet
}  // namespace

namespace {

// What a JPEG decode fills in; on the heap, so a longjmp out of the codec leaves it intact.
struct JpegWork {
    Bitmap bitmap;
    std::optional<RowReducer> reducer;
    std::vector<std::uint8_t> row;
    PixelSize source;
};

// The most memory the codec may take for one picture (a progressive picture keeps all its
// coefficients: about 6 bytes a pixel); beyond it the decode fails instead of growing.
constexpr long kMaxJpegWorkingMemory = 256L * 1024 * 1024;

std::optional<DecodedPicture> decodeJpegPicture(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    if (sniffFormat(data, size) != ImageFormat::Jpeg) return std::nullopt;
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    err.mgr.emit_message = onJpegMessage;
    // Everything that must survive a longjmp lives outside the setjmp frame's locals.
    auto* work = new JpegWork();
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete work;
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    work->source = PixelSize{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
    if (cinfo.image_width > 65535 || cinfo.image_height > 65535 || pixelsOf(work->source) > kMaxJpegSourcePixels) {
        jpeg_destroy_decompress(&cinfo);
        delete work;
        return std::nullopt;
    }
    // The codec scales by 1/2, 1/4 or 1/8 while decoding; rows are averaged for the rest.
    const int factor = reductionFactor(work->source, limits);
    unsigned denom = 1;
    while (denom < 8 && static_cast<int>(denom * 2) <= factor) denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const PixelSize scaled{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)};
    const int rest = reductionFactor(scaled, limits);
    if (rest == 1) {
        work->bitmap = Bitmap(scaled.width, scaled.height);
    } else {
        work->reducer.emplace(scaled.width, scaled.height, rest);
        work->row.resize(static_cast<std::size_t>(scaled.width) * 4);
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        if (work->reducer) {
            JSAMPROW line = work->row.data();
            jpeg_read_scanlines(&cinfo, &line, 1);
            work->reducer->addRow(work->row.data());
        } else {
            JSAMPROW line = work->bitmap.data() + static_cast<std::size_t>(cinfo.output_scanline) * work->bitmap.stride();
            jpeg_read_scanlines(&cinfo, &line, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::optional<DecodedPicture> out(
        DecodedPicture{work->reducer ? work->reducer->take() : std::move(work->bitmap), work->source});
    delete work;
    return out;
}

}  // namespace

std::optional<Bitmap> decodeJpeg(const std::uint8_t* data, std::size_t size) {
    auto picture = decodeJpegPicture(data, size, DecodeLimits{});
    if (!picture) return std::nullopt;
    return std::move(picture->bitmap);
}

Bytes encodeJpeg(const Bitmap& bitmap, double quality) {
    if (bitmap.isEmpty()) return {};
    int q = static_cast<int>(quality * 100 + 0.5);
    if (q < 0) q = 0;
    if (q > 100) q = 100;
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    err.mgr.emit_message = onJpegMessage;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    std::vector<std::uint8_t>* row = new std::vector<std::uint8_t>(static_cast<std::size_t>(bitmap.width()) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        delete row;
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = static_cast<JDIMENSION>(bitmap.width());
    cinfo.image_height = static_cast<JDIMENSION>(bitmap.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, q, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src = bitmap.data() + static_cast<std::size_t>(cinfo.next_scanline) * bitmap.stride();
        for (int x = 0; x < bitmap.width(); ++x) {
            unsigned a = src[x * 4 + 3];
            for (int c = 0; c < 3; ++c)  // over white
                (*row)[static_cast<std::size_t>(x) * 3 + c] =
                    static_cast<std::uint8_t>((src[x * 4 + c] * a + 255 * (255 - a) + 127) / 255);
        }
        JSAMPROW line = row->data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + length);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    delete row;
    return out;
}

// ---------------------------------------------------------------- headers

namespace {
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Walks the JPEG markers up to the start of scan; calls fn(marker, payload, payloadLength).
template <class Fn>
void walkJpeg(const std::uint8_t* d, std::size_t n, Fn fn) {
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF) return;
        std::uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        std::size_t len = be16(d + i + 2);
        if (len < 2 || i + 2 + len > n) return;
        if (!fn(marker, d + i + 4, len - 2)) return;
        if (marker == 0xDA || marker == 0xD9) return;
        i += 2 + len;
    }
}
}  // namespace

std::optional<PixelSize> readPixelSize(const std::uint8_t* d, std::size_t n) {
    switch (sniffFormat(d, n)) {
        case ImageFormat::Png:
            if (n >= 24 && std::memcmp(d + 12, "IHDR", 4) == 0) {
                auto be32 = [](const std::uint8_t* p) {
                    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
                };
                std::uint32_t w = be32(d + 16), h = be32(d + 20);
                if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
                return PixelSize{static_cast<int>(w), static_cast<int>(h)};
            }
            return std::nullopt;
        case ImageFormat::Jpeg: {
            std::optional<PixelSize> out;
            walkJpeg(d, n, [&](std::uint8_t m, const std::uint8_t* p, std::size_t len) {
                bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
                if (sof && len >= 5) {
                    out = PixelSize{be16(p + 3), be16(p + 1)};
                    return false;
                }
                return true;
            });
            if (out && (out->width == 0 || out->height == 0)) return std::nullopt;
            return out;
        }
        default: return std::nullopt;
    }
}

int jpegExifOrientation(const std::uint8_t* d, std::size_t n) {
    if (sniffFormat(d, n) != ImageFormat::Jpeg) return 1;
    int result = 1;
    walkJpeg(d, n, [&](std::uint8_t m, const std::uint8_t* p, std::size_t len) {
        if (m != 0xE1 || len < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return true;
        const std::uint8_t* t = p + 6;
        std::size_t tn = len - 6;
        bool little;
        if (t[0] == 'I' && t[1] == 'I')
            little = true;
        else if (t[0] == 'M' && t[1] == 'M')
            little = false;
        else
            return false;
        auto u16 = [&](std::size_t off) -> std::uint32_t {
            return little ? (t[off] | t[off + 1] << 8) : (t[off] << 8 | t[off + 1]);
        };
        auto u32 = [&](std::size_t off) -> std::uint32_t {
            return little ? (static_cast<std::uint32_t>(t[off]) | t[off + 1] << 8 | t[off + 2] << 16 |
                             static_cast<std::uint32_t>(t[off + 3]) << 24)
                          : (static_cast<std::uint32_t>(t[off]) << 24 | t[off + 1] << 16 | t[off + 2] << 8 | t[off + 3]);
        };
        if (u16(2) != 42) return false;
        std::uint32_t ifd = u32(4);
        if (ifd < 8 || static_cast<std::size_t>(ifd) + 2 > tn) return false;
        std::uint32_t count = u16(ifd);
        for (std::uint32_t k = 0; k < count; ++k) {
            std::size_t e = ifd + 2 + static_cast<std::size_t>(k) * 12;
            if (e + 12 > tn) break;
            if (u16(e) == 0x0112 && u16(e + 2) == 3) {  // Orientation, SHORT
                std::uint32_t v = u16(e + 8);
                if (v >= 1 && v <= 8) result = static_cast<int>(v);
                break;
            }
        }
        return false;
    });
    return result;
}

std::optional<DecodedPicture> decodePicture(const std::uint8_t* data, std::size_t size, const DecodeLimits& limits) {
    switch (sniffFormat(data, size)) {
        case ImageFormat::Png: return decodePngPicture(data, size, limits);
        case ImageFormat::Jpeg: return decodeJpegPicture(data, size, limits);
        default: return std::nullopt;
    }
}

std::optional<Bitmap> decodeImage(const std::uint8_t* data, std::size_t size) {
    auto picture = decodePicture(data, size, DecodeLimits{});
    if (!picture) return std::nullopt;
    return std::move(picture->bitmap);
}

std::optional<Bytes> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

}  // namespace gfx
