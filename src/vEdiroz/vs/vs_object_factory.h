#pragma once
// The factories of the visual scripts' block classes, one entry per class,
// filled by the script libraries' registration and emptied at shut-down.
//
// Main thread.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"

namespace vs {
class block;
}

struct vs_factory_entry {
    str_shared name;
    vs::block* (*create)() = nullptr;
};

u_vector<vs_factory_entry*>& vs_object_factory();

// Shut-down: destroys every entry and frees the list.
void vs_object_factory_destroy();
