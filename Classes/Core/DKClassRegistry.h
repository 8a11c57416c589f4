#pragma once
// Classes found by name at run time. A class registers itself once, under its name, with its
// exact C++ type and the factories it can be made with (one per initialiser); callers then find it
// by name (DKUserDefaults::class_), create objects through a factory of the signature they need,
// and test whether an object is exactly of that class (not of a subclass).
//
// A class registers itself with a static registrar in its own source file:
//
//     namespace {
//     const DKClassRegistrar<EditFormController> registeredEditFormController("EditFormController",
//         [](int style) -> std::shared_ptr<DKViewController> { return EditFormController::create(style); });
//     }
//
// and a caller creates it by name:
//
//     if (const DKClass* cls = DKUserDefaults::instance().class_("EditFormController"))
//         auto form = cls->create<DKViewController>(0);
//
// A factory is chosen by its return type and the decayed types of its parameters, exactly: the
// caller names the same return type and passes arguments of the same types (by value or const
// reference). A factory that returns a kind of view controller can also be asked for a plain
// ui::ViewController with the same arguments, so code below the screens (the dispatcher) makes a
// screen without knowing its base class. Registration usually happens during static
// initialisation; look-ups and creation may come from any thread.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "Platform/UI/ViewController.h"

class DKClass {
public:
    DKClass(std::string name, std::type_index type) : name_(std::move(name)), type_(type) {}

    const std::string& name() const { return name_; }
    // The exact C++ type the name stands for.
    std::type_index type() const { return type_; }

    // True when `object` is exactly of this class (an object of a subclass is not).
    template <class T>
    bool isClassOf(const T& object) const {
        return std::type_index(typeid(object)) == type_;
    }
    template <class T>
    bool isClassOf(const std::shared_ptr<T>& object) const {
        return object && isClassOf(*object);
    }

    // True when the class can be made by a factory returning std::shared_ptr<R> from `Args`.
    template <class R, class... Args>
    bool canCreate() const {
        return findFactory<R, std::decay_t<Args>...>() != nullptr;
    }

    // A new object made by the factory of that signature; null when the class has no such factory
    // or the factory made nothing.
    template <class R, class... Args>
    std::shared_ptr<R> create(Args&&... args) const {
        auto factory = findFactory<R, std::decay_t<Args>...>();
        if (!factory) return nullptr;
        return (*factory)(std::forward<Args>(args)...);
    }

    // Adds (or replaces) the factory of its signature.
    template <class R, class... Args>
    void addFactory(std::function<std::shared_ptr<R>(Args...)> factory) {
        using Stored = std::function<std::shared_ptr<R>(std::decay_t<Args>...)>;
        auto holder = std::make_shared<Stored>(
            [f = std::move(factory)](std::decay_t<Args>... args) { return f(std::move(args)...); });
        std::lock_guard<std::mutex> lock(mutex_);
        factories_[std::type_index(typeid(Stored))] = std::move(holder);
    }

private:
    template <class R, class... Args>
    std::shared_ptr<const std::function<std::shared_ptr<R>(Args...)>> findFactory() const {
        using Stored = std::function<std::shared_ptr<R>(Args...)>;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = factories_.find(std::type_index(typeid(Stored)));
        if (it == factories_.end()) return nullptr;
        return std::static_pointer_cast<const Stored>(it->second);
    }

    std::string name_;
    std::type_index type_;
    mutable std::mutex mutex_;
    // Keyed by the type of the stored std::function; each holder owns one such function.
    std::map<std::type_index, std::shared_ptr<void>> factories_;
};

class DKClassRegistry {
public:
    // The process-wide registry, created on first use (also during static initialisation).
    static DKClassRegistry& shared();

    // The class registered under `name` with type `type`. A second registration of the same name
    // with the same type adds to it; one with another type replaces it (the later definition wins).
    DKClass& registerClass(const std::string& name, std::type_index type);
    // The class of that name; null when no class bears it. The pointer stays valid until the
    // name is registered with another type.
    const DKClass* classNamed(const std::string& name) const;
    // Removes a name (tests that register classes of their own clean up with it).
    void unregisterClass(const std::string& name);
    // Takes the class of that name out of the registry (null when none), and puts a taken class
    // back under its name, replacing whatever bears it then: tests that stand in for a real class
    // take it first and put it back afterwards.
    std::unique_ptr<DKClass> takeClass(const std::string& name);
    void putClass(std::unique_ptr<DKClass> cls);

private:
    DKClassRegistry() = default;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<DKClass>, std::less<>> classes_;
};

// Registers `T` under `name` with the given factories (callables whose signature
// std::function can deduce, such as lambdas with a declared return type).
template <class T>
class DKClassRegistrar {
public:
    template <class... Factories>
    explicit DKClassRegistrar(const std::string& name, Factories&&... factories) {
        DKClass& cls = DKClassRegistry::shared().registerClass(name, std::type_index(typeid(T)));
        (add(cls, std::function(std::forward<Factories>(factories))), ...);
    }

private:
    template <class R, class... Args>
    static void add(DKClass& cls, std::function<std::shared_ptr<R>(Args...)> factory) {
        if constexpr (std::is_base_of_v<ui::ViewController, R> && !std::is_same_v<R, ui::ViewController>)
            cls.addFactory(std::function<std::shared_ptr<ui::ViewController>(Args...)>(factory));
        cls.addFactory(std::move(factory));
    }
};
