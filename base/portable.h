// SPDX-License-Identifier: GPL-3.0-or-later
// Small forms of what some standard libraries lack (std::bit_cast, std::atomic_ref), written
// once so that every toolchain the game builds with takes the same path.
#pragma once

#include <cstring>
#include <type_traits>

// The object representation of from, read as a To of the same size.
template <class To, class From> To bit_pattern(const From& from) {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// A relaxed atomic load and store of a plain object that another thread reads or writes the
// same way (a screen cell, a palette entry): what std::atomic_ref gives, on the compiler's
// atomic built-ins, which the thread sanitizer sees too.
template <class T> T relaxed_load(const T& object) {
    static_assert(std::is_trivially_copyable_v<T> && __atomic_always_lock_free(sizeof(T), 0));
    T value;
    __atomic_load(&object, &value, __ATOMIC_RELAXED);
    return value;
}
template <class T> void relaxed_store(T& object, T value) {
    static_assert(std::is_trivially_copyable_v<T> && __atomic_always_lock_free(sizeof(T), 0));
    __atomic_store(&object, &value, __ATOMIC_RELAXED);
}
