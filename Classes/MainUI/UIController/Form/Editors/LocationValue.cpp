#include "Classes/MainUI/UIController/Form/Editors/LocationValue.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// One part: `positive` and `negative` are the hemisphere letters of its axis.
std::optional<double> readPart(std::string part, char positive, char negative) {
    // Blanks around a part are not part of the number ("116.39E, 39.9N" from a hand-typed value).
    while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.pop_back();
    std::size_t start = 0;
    while (start < part.size() && std::isspace(static_cast<unsigned char>(part[start]))) ++start;
    part.erase(0, start);
    if (part.empty()) return std::nullopt;

    double sign = 1;
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(part.back())));
    if (last == positive || last == negative) {
        sign = last == positive ? 1 : -1;
        part.pop_back();
        // A hemisphere letter goes with an unsigned number.
        if (part.empty() || part.front() == '-' || part.front() == '+') return std::nullopt;
    } else if (!std::isdigit(static_cast<unsigned char>(part.back())) && part.back() != '.') {
        return std::nullopt;
    }
    // Plain decimals only: no hexadecimal, exponent, "inf" or "nan" that strtod would take.
    for (char c : part)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double number = std::strtod(part.c_str(), &end);
    if (errno != 0 || end != part.c_str() + part.size() || !std::isfinite(number)) return std::nullopt;
    return sign * number;
}

}  // namespace

LocationValue::Reading LocationValue::read(const std::string& value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos) return {};
    // Parts after the second are ignored, as the value is split and only two are read.
    const std::size_t next = value.find(',', comma + 1);
    const std::string lonPart = value.substr(0, comma);
    const std::string latPart = value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    const auto longitude = readPart(lonPart, 'E', 'W');
    const auto latitude = readPart(latPart, 'N', 'S');
    if (!longitude || !latitude) return {Status::Malformed, {}};
    const svc::Coordinate c{*latitude, *longitude};
    if (!svc::isValidCoordinate(c)) return {Status::OutOfRange, {}};
    return {Status::Valid, c};
}

std::string LocationValue::format(svc::Coordinate c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, c.longitude > 0 ? "%.7fE" : "%.7fW", std::fabs(c.longitude));
    std::string out = buffer;
    std::snprintf(buffer, sizeof buffer, c.latitude > 0 ? ",%.7fN" : ",%.7fS", std::fabs(c.latitude));
    return out + buffer;
}

std::string LocationValue::coordinateText(svc::Coordinate c) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%lf, %lf", c.latitude, c.longitude);
    return buffer;
}
