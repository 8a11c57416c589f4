/*
 * Multiplies sysconf's available-page count by the page size into megabytes; a negative count or
 * non-positive size yields kUnknownMemory.
 */
#include "Classes/MainUI/UIDeviceHelper.h"

#include <unistd.h>

double UIDeviceHelper::availableMemory() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize <= 0) return kUnknownMemory;
    return static_cast<double>(pages) * static_cast<double>(pageSize) / 1024.0 / 1024.0;
}
