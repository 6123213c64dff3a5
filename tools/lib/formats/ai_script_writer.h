#pragma once
// Writers of the AI script forms of saves (the tests, the fuzz seeds and
// demo_save's check build them here):
//
//   write_ai_script_ref       a script reference: "has_script" bool, then
//                             "src" u8 and "id" u32 when it is set
//   write_ai_script_whole     a whole script: "_id" u32, "_name" stringz,
//                             "_parts" u32, each part ("_part" u32, four
//                             values as "_value_type" u8 and "value", the
//                             "_on_enter" and "_on_exit" bytes), then
//                             "_interrupts" and "_neg_interrupts" (u32_array:
//                             a u32 count and the words)
//   write_ai_script_position  a task's playback position: the reference
//                             ("_script"), then "_part_idx" u32
//
// The archive's options choose the form: plain, or with field tags
// (archive_def::debug_info).

#include <string>
#include <vector>

#include "core/archive/u_archive.h"

namespace vfx {

// A part value as stored. By tag: 1 bool (number != 0), 3 u32 (number),
// 6 string (text); any other tag is written alone (5, a pointer, has no
// stored payload).
struct ai_script_value {
    u8 tag = 0;
    u32 number = 0;
    std::string text = {};
};

struct ai_script_part_record {
    u32 code = 0;
    ai_script_value data[4] = {};
    bool on_enter = false, on_exit = false;
};

// `part_count` is written as the count (the parts' number when ~0u); the
// sets are written with as many words as they hold (five as the game writes them).
struct ai_script_record {
    u32 id = 0;
    std::string name = {};
    std::vector<ai_script_part_record> parts = {};
    u32 part_count = ~0u;
    std::vector<u32> interrupts = std::vector<u32>(5, 0u);
    std::vector<u32> neg_interrupts = std::vector<u32>(5, 0u);
};

// Sources: 1 a built-in script (`id` its id), 2 one of the owner's own
// (`id` its place in the owner's list), 0 neither (id 0xFFFFFFFF).
struct ai_script_ref {
    bool has_script = false;
    u8 src = 1;
    u32 id = 0;
};

void write_ai_script_ref(u_archive& out, const ai_script_ref& ref);
void write_ai_script_whole(u_archive& out, const ai_script_record& script);
void write_ai_script_position(u_archive& out, const ai_script_ref& ref, u32 part_idx);

} // namespace vfx
