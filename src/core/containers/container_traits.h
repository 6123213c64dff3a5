#pragma once
// How the containers may move and create their elements.
//
// relocatable<T>: true when an element may be moved to a new address by
// copying its bytes, with no constructor or destructor run. Trivially
// copyable types are relocatable; counted handles (interned strings,
// intrusive and weak pointers) specialise it to true next to their own
// definition, because moving them leaves every count unchanged. A type that
// points into itself must never be marked relocatable.
//
// scalar_element<T>: true when an element needs no construction and no
// destruction; the containers then leave new elements unset and skip
// destruction entirely.

#include <type_traits>

template <class T>
struct relocatable : std::bool_constant<std::is_trivially_copyable_v<T>> {};

template <class T>
inline constexpr bool relocatable_v = relocatable<T>::value;

template <class T>
inline constexpr bool scalar_element_v =
    std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>;
