/*
 * Keeps one process-wide carrier record, made on first call.
 */
#include "Platform/Services/Carrier.h"

namespace svc {

CarrierInfo& CarrierInfo::instance() {
    static CarrierInfo info;
    return info;
}

}  // namespace svc
