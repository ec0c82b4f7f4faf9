/*
 * Keeps the records in a union of an inline byte array and a heap pointer, where a capacity above
 * N is the one sign that the pointer is in use. Access goes through data(), which picks the right
 * member, and growth through reserve, which copies the records to a larger block. Moving a list
 * hands over its heap block, but inline records are copied with the object, so pointers to them do
 * not follow a move as they would with std::vector. Growth also invalidates pointers and
 * iterators.
 */
#pragma once
// A list of trivially copyable records that keeps up to N of them inside itself and only longer
// lists on the heap. A million-face mesh thus makes no heap block per face or per vertex link
// (polygons rarely have more than four corners), and the list is as small as a std::vector when
// N records fit in a pointer's place and two counts.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace kalvex {

template <class T, uint32_t N> class InlineList {
    // Records are moved with memcpy and memmove and dropped without a destructor call, which only
    // such types allow.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(N > 0);

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;
    using reference = T&;
    using const_reference = const T&;

    InlineList() = default;
    InlineList(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    // Only types with an iterator category match, so a pair of integers is not taken for a range.
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    InlineList(It first, It last) {
        assign(first, last);
    }
    // Implicit, so that code written for std::vector members still compiles.
    InlineList(const std::vector<T>& items) { assign(items.begin(), items.end()); }
    InlineList(const InlineList& other) { assign(other.begin(), other.end()); }
    InlineList(InlineList&& other) noexcept { take(other); }
    ~InlineList() { release(); }

    InlineList& operator=(const InlineList& other) {
        if (&other != this)
            assign(other.begin(), other.end());
        return *this;
    }
    InlineList& operator=(InlineList&& other) noexcept {
        if (&other != this) {
            // The old block must go first: take overwrites the union, and its pointer would be
            // lost.
            release();
            take(other);
        }
        return *this;
    }
    InlineList& operator=(const std::vector<T>& items) {
        assign(items.begin(), items.end());
        return *this;
    }
    InlineList& operator=(std::initializer_list<T> items) {
        assign(items.begin(), items.end());
        return *this;
    }

    // For code that takes the lists as std::vector.
    operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    // The range is walked twice, to count and to copy, so single-pass iterators do not fit, and it
    // must not lie in this list.
    template <class It> void assign(It first, It last) {
        const auto count = static_cast<size_t>(std::distance(first, last));
        clear();
        reserve(count);
        std::uninitialized_copy(first, last, data());
        size_ = static_cast<uint32_t>(count);
    }
    // The value may be a record of this list: clear leaves its bytes in place, and resize copies
    // it before allocating.
    void assign(size_t count, const T& value) {
        clear();
        resize(count, value);
    }

    T* data() { return onHeap() ? store_.heap : reinterpret_cast<T*>(store_.bytes); }
    const T* data() const {
        return onHeap() ? store_.heap : reinterpret_cast<const T*>(store_.bytes);
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }

    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T* cbegin() const { return data(); }
    const T* cend() const { return data() + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    // Keeps the storage, so refilling to the same length allocates nothing.
    void clear() { size_ = 0; }
    // Sets the capacity to exactly what is wanted; doubling is left to the callers that add one
    // record. A block is made only for more than the current capacity, which is at least N, so
    // onHeap() is then true.
    void reserve(size_t wanted) {
        if (wanted <= capacity_)
            return;
        if (wanted > std::numeric_limits<uint32_t>::max())
            throw std::length_error("InlineList too long");
        // Allocated before anything changes, so a failed allocation leaves the list as it was.
        T* grown = static_cast<T*>(::operator new(wanted * sizeof(T)));
        if (size_ > 0)
            std::memcpy(static_cast<void*>(grown), data(), size_ * sizeof(T));
        // release() zeroes the size and frees the old block, so the count is saved and the records
        // are copied before it.
        const uint32_t kept = size_;
        release();
        store_.heap = grown;
        size_ = kept;
        capacity_ = static_cast<uint32_t>(wanted);
    }
    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value; // value may live in this list
            // Doubled as size_t, so that a capacity past 32 bits reaches reserve's length check
            // instead of wrapping. With N = 4, the fifth record takes the capacity from 4 to 8.
            reserve(size_t{capacity_} * 2);
            new (data() + size_) T(copy);
        } else {
            new (data() + size_) T(value);
        }
        ++size_;
    }
    template <class... Args> T& emplace_back(Args&&... args) {
        push_back(T{std::forward<Args>(args)...});
        return back();
    }
    // The list must not be empty: the unsigned size would wrap to its largest value.
    void pop_back() { --size_; }
    T& at(size_t i) {
        if (i >= size_)
            throw std::out_of_range("InlineList::at");
        return data()[i];
    }
    const T& at(size_t i) const {
        if (i >= size_)
            throw std::out_of_range("InlineList::at");
        return data()[i];
    }
    // As std::vector's: the entries from `where` on move up by one.
    T* insert(const T* where, const T& value) {
        // Kept as an index, since reserve may move the records and leave the pointer dangling.
        const auto at = static_cast<size_t>(where - data());
        const T copy = value;
        // With room left this asks for the present size, which reserve ignores.
        reserve(size_ == capacity_ ? size_t{capacity_} * 2 : size_);
        // The ranges overlap, hence memmove. Inserting at 1 in a list of 4 moves records 1 to 3 up
        // to 2 to 4.
        std::memmove(static_cast<void*>(data() + at + 1), data() + at, (size_ - at) * sizeof(T));
        new (data() + at) T(copy);
        ++size_;
        return data() + at;
    }
    T* erase(const T* first, const T* last) {
        const auto at = static_cast<size_t>(first - data());
        const auto count = static_cast<size_t>(last - first);
        // Closes the gap: erasing records 1 and 2 of 5 moves the last 5 - 1 - 2 = 2 down to index
        // 1. The capacity stays.
        std::memmove(static_cast<void*>(data() + at), data() + at + count,
                     (size_ - at - count) * sizeof(T));
        size_ -= static_cast<uint32_t>(count);
        return data() + at;
    }
    T* erase(const T* where) { return erase(where, where + 1); }
    void swap(InlineList& other) noexcept {
        InlineList held = std::move(other);
        other = std::move(*this);
        *this = std::move(held);
    }
    void resize(size_t count) { resize(count, T{}); }
    void resize(size_t count, const T& value) {
        if (count > size_) {
            const T copy = value;
            reserve(count);
            std::uninitialized_fill(data() + size_, data() + count, copy);
        }
        size_ = static_cast<uint32_t>(count);
    }

    friend bool operator==(const InlineList& a, const InlineList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const InlineList& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool onHeap() const { return capacity_ > N; }
    void release() {
        if (onHeap())
            ::operator delete(store_.heap);
        // Back to the inline state, so that a second release frees nothing.
        capacity_ = N;
        size_ = 0;
    }
    // Leaves `other` empty; this list must hold nothing on the heap.
    void take(InlineList& other) {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.onHeap())
            store_.heap = other.store_.heap;
        else
            std::memcpy(store_.bytes, other.store_.bytes, sizeof store_.bytes);
        // The block now has a new owner; without this reset both lists would free it.
        other.size_ = 0;
        other.capacity_ = N;
    }

    union Store {
        // Never smaller than a pointer: where pointers take 8 bytes, one 4-byte record still gets
        // 8 bytes, and four get 16.
        alignas(T) alignas(
            T*) unsigned char bytes[N * sizeof(T) > sizeof(T*) ? N * sizeof(T) : sizeof(T*)];
        T* heap;
    };
    Store store_{};
    uint32_t size_ = 0;
    uint32_t capacity_ = N;
};

} // namespace kalvex
