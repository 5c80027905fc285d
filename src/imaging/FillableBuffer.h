// Buffers that a decoder or a volume read fills completely: growing them leaves the new elements
// as they are instead of zeroing them, which would only cost time and page faults. A large buffer
// is mapped from the system on its own, so its pages cost memory only once written: a picture
// bitmap whose rows are written only where a view reads them stays as small as those rows.
#pragma once

#include <sys/mman.h>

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

    // From this size on, a buffer is mapped on its own: zero, committed page by page as written,
    // and given back whole when freed.
    static constexpr std::size_t MappedBytes = std::size_t{1} << 20;

    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < MappedBytes)
            return std::allocator<T>::allocate(count);
        void* place = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (place == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(place);
    }

    void deallocate(T* place, std::size_t count) noexcept
    {
        if (count * sizeof(T) < MappedBytes)
            std::allocator<T>::deallocate(place, count);
        else
            ::munmap(place, count * sizeof(T));
    }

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
