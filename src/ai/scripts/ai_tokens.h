#pragma once
// One entry of the AI's name tables (ai::parts_names, ai::precond_tokens,
// ai::script_tokens): a name and the number it stands for. Every table is
// in number order, so the entry of number v is entry v; tests hold each
// table to that.
//
// Threads: constants.

#include "core/types.h"

namespace ai {

struct token {
    const char* name;
    u32 value;
};

} // namespace ai
