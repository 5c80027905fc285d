// Buffers that a decoder or a volume read fills completely: growing them leaves the new elements
// as they are instead of zeroing them, which would only cost time and page faults.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    // Default-initialisation: nothing is written for a trivial type.
    template <typename U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using FillableBuffer = std::vector<T, DefaultInitAllocator<T>>;

// The same elements in the same order, whatever the buffers' allocators.
template <typename T>
bool operator==(const FillableBuffer<T>& a, const std::vector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Resizes buffer to count elements, reusing its capacity. A buffer that once grew far beyond
// keptBytes is given back first when this use needs less, so that one huge picture does not
// hold its memory for the rest of a scan. New elements are left unwritten.
template <typename T>
void SizeForFilling(FillableBuffer<T>& buffer, std::size_t count, std::size_t keptBytes)
{
    if (buffer.capacity() * sizeof(T) > keptBytes && count * sizeof(T) <= keptBytes)
        FillableBuffer<T>().swap(buffer);
    buffer.resize(count);
}
