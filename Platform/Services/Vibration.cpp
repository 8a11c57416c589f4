/*
 * Holds the one process-wide recorder of the sounds asked for.
 */
#include "Platform/Services/Vibration.h"

namespace svc {

SystemSound& SystemSound::instance() {
    static SystemSound sound;
    return sound;
}

}  // namespace svc
