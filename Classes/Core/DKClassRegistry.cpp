/*
 * Implements the registry: a map from names to the classes it owns, with every access made under
 * one mutex.
 */
#include "Classes/Core/DKClassRegistry.h"

DKClassRegistry& DKClassRegistry::shared() {
    // Made on the first call, so registrars in other files can use it during static
    // initialisation, whatever order those files run in.
    static DKClassRegistry registry;
    return registry;
}

DKClass& DKClassRegistry::registerClass(const std::string& name, std::type_index type) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& slot = classes_[name];
    // operator[] makes an empty slot for a new name. A slot holding another type is replaced,
    // which destroys the old class and its factories.
    if (!slot || slot->type() != type) slot = std::make_unique<DKClass>(name, type);
    return *slot;
}

const DKClass* DKClassRegistry::classNamed(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

void DKClassRegistry::unregisterClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    classes_.erase(name);
}

std::unique_ptr<DKClass> DKClassRegistry::takeClass(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = classes_.find(name);
    if (it == classes_.end()) return nullptr;
    auto cls = std::move(it->second);
    classes_.erase(it);
    return cls;
}

void DKClassRegistry::putClass(std::unique_ptr<DKClass> cls) {
    if (!cls) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The name is copied before the pointer is moved into the map.
    std::string name = cls->name();
    classes_[name] = std::move(cls);
}
