#pragma once

#include <cstdint>
#include <memory>

namespace cadrel::app::Prefetch {

// How many rows ahead a walk over many rows asks for what it reads next: far enough for memory to
// answer in time, near enough that what came is still there when the row is reached.
constexpr long kRowsAhead = 16;

// Asks for the memory at `address` ahead of reading it. Only a hint.
inline void line(const void* address) {
    __builtin_prefetch(address);
}

// Asks for a shared object's use count ahead of a loop that copies or drops its pointer. An object
// made by std::make_shared keeps its count just before itself; a loop over tens of thousands of
// pointers to objects scattered in memory otherwise waits on memory once per pointer. Only a hint:
// a wrong guess costs nothing but the hint.
template <typename T> inline void useCount(const std::shared_ptr<T>& object) {
    if (object)
        __builtin_prefetch(
            reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(object.get()) - sizeof(long)), 1);
}

} // namespace cadrel::app::Prefetch
