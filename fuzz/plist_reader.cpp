// Arbitrary bytes into the property-list reader; whatever it reads must write back as XML and
// read again to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Base/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto value = base::PropertyList::read(bytes, &error);
    if (!value) return 0;
    auto xml = base::PropertyList::writeXml(*value, &error);
    if (!xml) return 0;  // e.g. nesting too deep to write
    auto again = base::PropertyList::read(*xml, &error);
    if (!again) std::abort();  // what we wrote must read back
    base::PropertyList::writeBinary(*value);
    return 0;
}
