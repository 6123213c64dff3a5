#pragma once
// serial_clone_item: one prepared copy of a serial clone, the record that
// the entity registry's cloning (entities_core::clone_item), the level's
// serial clones and the network core pass between them.
//
// A list of items is a stack of groups: each group is opened by a marker
// (source id no_id) pushed before its items, and within it every object
// comes after its children, so that popping from the end meets the group's
// root first.

#include "core/types.h"

struct serial_clone_item {
    // The entity registry's "no id" (entities_core::no_id).
    static constexpr u16 no_id = 0xFFFF;

    u16 source_id = no_id;
    u16 clone_id = no_id;
    u16 parent_clone_id = no_id;

    bool is_marker() const { return source_id == no_id; }
};
