#pragma once
// The mobile carrier of the SIM card. This system has none by default; tests and the shell
// script one.
#include <optional>
#include <string>

namespace svc {

struct Carrier {
    std::string carrierName;
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
    std::string isoCountryCode;
    bool operator==(const Carrier&) const = default;
};

class CarrierInfo {
public:
    static CarrierInfo& instance();
    // The subscriber's provider, or nothing when there is no SIM.
    const std::optional<Carrier>& subscriberCellularProvider() const { return carrier_; }
    void setCarrier(std::optional<Carrier> carrier) { carrier_ = std::move(carrier); }
    void reset() { carrier_.reset(); }

private:
    std::optional<Carrier> carrier_;
};

}  // namespace svc
