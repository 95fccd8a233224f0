// The engine's own reference-counted pointer (dtl::shared_ptr) and owning pointer with a
// per-instance deleter (dtl::scoped_ptr). Counts are plain ints: a shared object and every
// pointer to it stay on one thread.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Prelk::dtl {

namespace detail {

// The counter block, allocated once per shared object. The weak count holds one reference for
// the whole group of users, so the block outlives the object while weak holders remain.
class shared_counter_base {
public:
    shared_counter_base() = default;
    shared_counter_base(const shared_counter_base&) = delete;
    shared_counter_base& operator=(const shared_counter_base&) = delete;
    virtual ~shared_counter_base() = default;
    // Releases the object; the counter block itself stays.
    virtual void dispose() = 0;

    void add_use() { ++use_count_; }
    // Drops one use: the last one disposes the object and then drops the group's weak
    // reference, deleting this block when no weak holder is left.
    void release_use() {
        if (--use_count_ == 0) {
            dispose();
            if (--weak_count_ == 0) delete this;
        }
    }

    int use_count() const { return use_count_; }
    int weak_count() const { return weak_count_; }

private:
    int use_count_ = 1;
    int weak_count_ = 1;
};

// Deletes the object through its own type (the virtual destructor when it has one).
template <class T>
class shared_counter final : public shared_counter_base {
public:
    explicit shared_counter(T* object) : object_(object) {}
    void dispose() override { delete object_; }

private:
    T* object_;
};

// Hands the object to a deleter.
template <class T, class D>
class shared_counter_d final : public shared_counter_base {
public:
    shared_counter_d(T* object, D deleter) : object_(object), deleter_(std::move(deleter)) {}
    void dispose() override { deleter_(object_); }

private:
    T* object_;
    D deleter_;
};

}  // namespace detail

template <class T>
class shared_ptr {
public:
    using element_type = T;

    constexpr shared_ptr() noexcept = default;
    constexpr shared_ptr(std::nullptr_t) noexcept {}

    // Takes ownership; a null object gives the empty pointer (no counter). When the counter
    // block cannot be allocated the object is deleted and the allocation error passed on.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    explicit shared_ptr(U* object) {
        if (object == nullptr) return;
        try {
            counter_ = new detail::shared_counter<U>(object);
        } catch (...) {
            delete object;
            throw;
        }
        object_ = object;
    }

    // Takes ownership with a deleter called as deleter(object) when the last use goes.
    template <class U, class D, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_ptr(U* object, D deleter) {
        if (object == nullptr) return;
        try {
            counter_ = new detail::shared_counter_d<U, D>(object, deleter);
        } catch (...) {
            deleter(object);
            throw;
        }
        object_ = object;
    }

    shared_ptr(const shared_ptr& other) noexcept
        : object_(other.object_), counter_(other.counter_) {
        if (counter_ != nullptr) counter_->add_use();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_ptr(const shared_ptr<U>& other) noexcept
        : object_(other.object_), counter_(other.counter_) {
        if (counter_ != nullptr) counter_->add_use();
    }
    // Shares the owner's counter but points at another object, one that lives exactly as long
    // as the owner (a part of it).
    template <class U>
    shared_ptr(const shared_ptr<U>& owner, T* object) noexcept
        : object_(object), counter_(owner.counter_) {
        if (counter_ != nullptr) counter_->add_use();
    }
    shared_ptr(shared_ptr&& other) noexcept : object_(other.object_), counter_(other.counter_) {
        other.object_ = nullptr;
        other.counter_ = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_ptr(shared_ptr<U>&& other) noexcept : object_(other.object_), counter_(other.counter_) {
        other.object_ = nullptr;
        other.counter_ = nullptr;
    }

    ~shared_ptr() { release(); }

    // The same counter (self-assignment included) changes no count. The new counter gains its
    // use before the old one is released, since that release may destroy the source.
    shared_ptr& operator=(const shared_ptr& other) noexcept {
        assign(other.object_, other.counter_);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_ptr& operator=(const shared_ptr<U>& other) noexcept {
        assign(other.object_, other.counter_);
        return *this;
    }
    shared_ptr& operator=(shared_ptr&& other) noexcept {
        shared_ptr(std::move(other)).swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    shared_ptr& operator=(shared_ptr<U>&& other) noexcept {
        shared_ptr(std::move(other)).swap(*this);
        return *this;
    }

    // Empties this pointer first, then drops its use of the old object.
    void reset() noexcept {
        detail::shared_counter_base* old = counter_;
        object_ = nullptr;
        counter_ = nullptr;
        if (old != nullptr) old->release_use();
    }
    template <class U>
    void reset(U* object) {
        shared_ptr(object).swap(*this);
    }
    template <class U, class D>
    void reset(U* object, D deleter) {
        shared_ptr(object, std::move(deleter)).swap(*this);
    }

    void swap(shared_ptr& other) noexcept {
        std::swap(object_, other.object_);
        std::swap(counter_, other.counter_);
    }

    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    // 0 for the empty pointer.
    int use_count() const noexcept { return counter_ != nullptr ? counter_->use_count() : 0; }

    template <class U>
    bool operator==(const shared_ptr<U>& other) const noexcept {
        return object_ == other.get();
    }
    bool operator==(std::nullptr_t) const noexcept { return object_ == nullptr; }

private:
    template <class U>
    friend class shared_ptr;

    // The destructor's body: drops this value's use. Its words are left as they are, so it is
    // only called where the value ends.
    void release() noexcept {
        if (counter_ != nullptr) counter_->release_use();
    }

    void assign(T* object, detail::shared_counter_base* counter) noexcept {
        object_ = object;
        if (counter != counter_) {
            if (counter != nullptr) counter->add_use();
            detail::shared_counter_base* old = counter_;
            counter_ = counter;
            if (old != nullptr) old->release_use();
        }
    }

    T* object_ = nullptr;
    detail::shared_counter_base* counter_ = nullptr;
};

// A new object owned by a new shared pointer.
template <class T, class... Args>
shared_ptr<T> make_shared(Args&&... args) {
    return shared_ptr<T>(new T(std::forward<Args>(args)...));
}

// Owns one object through a per-instance deleter, which is called with the holder and the
// object. Without a deleter the holder only forgets the object: the object is not freed.
template <class T>
class scoped_ptr {
public:
    using deleter_type = void (*)(scoped_ptr* holder, T* object);

    explicit scoped_ptr(T* object = nullptr, deleter_type deleter = nullptr) noexcept
        : object_(object), deleter_(deleter) {}
    scoped_ptr(const scoped_ptr&) = delete;
    scoped_ptr& operator=(const scoped_ptr&) = delete;

    // The deleter word stays as it was.
    ~scoped_ptr() {
        if (deleter_ != nullptr) deleter_(this, object_);
        object_ = nullptr;
    }

    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }
    deleter_type get_deleter() const noexcept { return deleter_; }

private:
    T* object_;
    deleter_type deleter_;
};

}  // namespace Prelk::dtl
