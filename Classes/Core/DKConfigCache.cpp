/*
 * Hands out the one instance, made on the first call.
 */
#include "Classes/Core/DKConfigCache.h"

DKConfigCache& DKConfigCache::instance() {
    static DKConfigCache cache;
    return cache;
}
