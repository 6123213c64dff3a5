#pragma once

// A property a fuzz target asserts on what a reader gave back: a violation
// stops the run like a crash, so libFuzzer keeps the input that caused it.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
