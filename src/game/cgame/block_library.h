#pragma once
// The script block library's start, which the game object calls once while
// it is made (cgame::_construct), on the main thread, before any script
// graph loads. The block library, the layer above the game, defines it
// (vs_blocks/vs_register.cpp, the table of every block type), so the game
// starts the library without including a block header, as the engine starts
// the game through vEdiroz/game/game_library.h.

// Files every block type in the block registry (objects/vs/vs_object_factory.h).
void vs_register();
