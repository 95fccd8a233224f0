// The program's own type-erased callable: {destroy, clone, target, invoke}. A plain function
// pointer is held as the target itself (clone is the identity, destroy does nothing); other
// callables are copied to the heap. Used for the Flash external-interface callbacks.
#pragma once

#include <type_traits>
#include <utility>

namespace Prelk::dtl {

template <class Signature>
class function;

template <class R, class... Args>
class function<R(Args...)> {
public:
    using DestroyFn = void (*)(void*);
    using CloneFn = void* (*)(void*);
    using InvokeFn = R (*)(void*, Args...);

    function() = default;
    // A plain function pointer; null leaves the function unset.
    function(R (*fp)(Args...)) {  // NOLINT: converting, as the callers pass function names
        if (fp == nullptr) return;
        target_ = reinterpret_cast<void*>(fp);
        destroy_ = [](void*) {};
        clone_ = [](void* t) { return t; };
        invoke_ = [](void* t, Args... a) -> R {
            return reinterpret_cast<R (*)(Args...)>(t)(std::forward<Args>(a)...);
        };
    }
    // Any other callable (a lambda with captures), held by a heap copy.
    template <class F, class = std::enable_if_t<!std::is_convertible_v<F, R (*)(Args...)> &&
                                                !std::is_same_v<std::decay_t<F>, function>>>
    function(F f) {  // NOLINT
        target_ = new F(std::move(f));
        destroy_ = [](void* t) { delete static_cast<F*>(t); };
        clone_ = [](void* t) -> void* { return new F(*static_cast<F*>(t)); };
        invoke_ = [](void* t, Args... a) -> R { return (*static_cast<F*>(t))(std::forward<Args>(a)...); };
    }
    function(const function& other) { Assign(other); }
    function& operator=(const function& other) {
        Assign(other);
        return *this;
    }
    virtual ~function() {
        if (invoke_ != nullptr && destroy_ != nullptr) destroy_(target_);
    }

    // this := other. Assigning a function to itself keeps it as it is (destroying the target
    // first would leave nothing to clone).
    void Assign(const function& other) {
        if (this == &other) return;
        if (invoke_ != nullptr) {
            destroy_(target_);
            invoke_ = nullptr;
            destroy_ = nullptr;
            target_ = nullptr;
        }
        invoke_ = other.invoke_;
        destroy_ = other.destroy_;
        // An empty function takes nothing over, not even a clone operation left from an
        // earlier target (copying such a function would clone nothing).
        clone_ = other.invoke_ != nullptr ? other.clone_ : nullptr;
        if (clone_ != nullptr) target_ = clone_(other.target_);
    }

    bool IsSet() const { return invoke_ != nullptr; }
    explicit operator bool() const { return IsSet(); }
    R operator()(Args... a) const { return invoke_(target_, std::forward<Args>(a)...); }

private:
    DestroyFn destroy_ = nullptr;
    CloneFn clone_ = nullptr;
    void* target_ = nullptr;
    InvokeFn invoke_ = nullptr;
};

}  // namespace Prelk::dtl
