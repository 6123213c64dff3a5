#pragma once
// The table of every script block type: its type name (whose CRC-32 is the
// id that graph files store), the class its blocks are made of, and its
// place in a script editor's menu. vs_register() files each row in the block
// registry (vs_object_factory.h); the game object calls it once at start-up,
// on the main thread, before any script graph loads.

#include <span>

#include "objects/vs/vs_object_factory.h"

struct vs_block_row {
    const char* type_name;
    vs_manager_maker make;
    // Null for types without a menu entry.
    const char* editor_path;
};

// The 596 rows in registration order.
std::span<const vs_block_row> vs_block_rows();

void vs_register();
