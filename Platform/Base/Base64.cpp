/*
 * Encodes bytes to standard Base64 and decodes it back strictly. Encoding maps each group of three
 * bytes to four characters through kAlphabet. Decoding maps characters back through kTable, a
 * 256-entry reverse table built at compile time, and rejects any text the encoder would not
 * produce.
 */
#include "Platform/Base/Base64.h"

#include <array>
#include <cstdint>

namespace base {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeTable() {
    std::array<std::int8_t, 256> t{};
    // Every byte starts at -1, meaning "not in the alphabet", so "=", blanks and line breaks
    // decode as errors unless they are handled as padding.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto kTable = makeTable();

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // This is the exact output size: each started group of three bytes gives four characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                          static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // One leftover byte, such as "M", gives two characters, "TQ", followed by "==".
    if (rest == 1) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last) {
            // Padding is recognised only in the last group. An "=" anywhere else, or a
            // third-character "=" followed by something other than "=", reaches the table lookup
            // and fails.
            if (text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        }
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (k >= 4 - pad) {
                v <<= 6;
                continue;
            }
            std::int8_t d = kTable[static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)])];
            if (d < 0) return std::nullopt;  // includes "=" anywhere but at the end
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        if (pad == 2) {
            // Rejects text that is not in its shortest form: "TR==" decodes to the same byte as
            // "TQ==" but leaves a set bit in the dropped part, so it is refused.
            if ((v & 0xFFFF) != 0) return std::nullopt;  // stray bits in the last character
            break;
        }
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (pad == 1) {
            if ((v & 0xFF) != 0) return std::nullopt;
            break;
        }
        out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

}  // namespace base
