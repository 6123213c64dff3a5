#pragma once
// AI scripts: what every NPC does is a script, a numbered, named, ordered
// list of parts (stop, play an action, wait so many milliseconds, find and
// lock a cover ...) with two precondition sets that end it.
//
// Who uses what:
// - The brain's part interpreter (base_brain_unit::part_start and
//   part_run) carries out one part at a time: its code (ai::parts) and its
//   four values. Packed integer values are read with ai/scripts/ai_params.h.
// - The scripted tasks hold their place in a script in an ai_script_player
//   and choose scripts by id (ai::scripts) from the built-in library of
//   ai_script_manager (ai/scripts/ai_script_manager.h).
// - An NPC body owns a few scripts of its own that it assembles at run time
//   with the same builder (ai_script_parts::add ...) when visual scripts
//   command it; base_npc::enum_scripts lists them in a fixed order.
//
// What a task does with a script: it stays valid while it has a part, no
// precondition of `_interrupts` is true in the brain's set and every one of
// `_neg_interrupts` is. Made current, the parts at its head that carry
// `_on_enter` are started at once; left, every part with `_on_exit` is
// started once.
//
// Saved forms (tagged archive; the writers write the values alone, the
// readers also take archives whose options carry field tags):
// - a reference (save_script / load_script): "has_script" bool; when true,
//   "src" u8 (1 built-in, 2 one of the owner's own, 0 neither) and "id" u32
//   (the manager's id, the index in the owner's enum_scripts list, or
//   0xFFFFFFFF). The name the caller passes is not stored;
// - a whole script (ai_script::save_active / load_active): "_id" u32,
//   "_name" stringz, "_parts" u32, then per part "_part" u32, the four
//   values (uskeleton::variant_t's saved form) and "_on_enter", "_on_exit"
//   bool; then "_interrupts" and "_neg_interrupts", each a u32_array of a
//   u32 count (always 5) and that many words;
// - a playback position (ai_script_player): "_script", a reference, then
//   "_part_idx" u32.
// A pointer value (tag 5) is saved as its tag alone and reads back empty.
//
// Threads: the built-in scripts are built once, under the manager's
// one-time initialisation, and only read afterwards, without locks, by every
// thread that runs brains, tasks, saves and loads. An NPC's own scripts and
// a task's player are touched only by the thread that updates or saves that
// NPC.

#include "ai/scripts/ai_parts.h"
#include "ai/scripts/ai_preconds.h"
#include "ai/scripts/ai_scripts.h"
#include "animation/skeleton/variant.h"
#include "core/containers/sbitarray.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;
class base_npc;

// One step of a script. The part owns its values: a string, a link, a
// callback or an attachment name it holds goes with it; a pointer value
// (tag 5, a cover evaluator of the built-in scripts) is not owned.
struct ai_script_part {
    using value = uskeleton::variant_t<6u>;

    ai::parts code = ai::part_invalid;
    value _data_0, _data_1, _data_2, _data_3;
    bool _on_enter = false;
    bool _on_exit = false;

    // The value `i` (0 to 3, taken modulo 4) for code that walks all four.
    value& data(u32 i) { return const_cast<value&>(static_cast<const ai_script_part*>(this)->data(i)); }
    const value& data(u32 i) const
    {
        switch (i & 3) {
        case 0:
            return _data_0;
        case 1:
            return _data_1;
        case 2:
            return _data_2;
        default:
            return _data_3;
        }
    }
};

// The parts of one script in execution order, at most 65,535, with the
// builder. Each add appends one part with empty values and false flags but
// for what it names. An append the list refuses (65,535 parts, or no
// memory) adds nothing and says so in one "!" line: the forms then return
// null (never a part of the list), so that the
// builder's caller skips the part's settings. A returned part is valid until
// the next append.
class ai_script_parts {
public:
    static constexpr u32 max_parts = u_vector<ai_script_part>::max_count;

    ai_script_part* add(ai::parts code);
    ai_script_part* add(ai::parts code, u32 a);
    ai_script_part* add(ai::parts code, u32 a, u32 b);
    ai_script_part* add(ai::parts code, const str_shared& text);
    ai_script_part* add(ai::parts code, const ai_script_part::value& a, const ai_script_part::value& b,
                        const ai_script_part::value& c, const ai_script_part::value& d);
    void add_on_enter(ai::parts code, u32 a);
    void add_on_exit(ai::parts code);
    void add_on_exit(ai::parts code, u32 a);

    u32 size() const { return m_parts.size(); }
    bool empty() const { return m_parts.empty(); }
    const ai_script_part& operator[](u32 index) const { return m_parts[index]; }
    ai_script_part& operator[](u32 index) { return m_parts[index]; }
    const ai_script_part* begin() const { return m_parts.begin(); }
    const ai_script_part* end() const { return m_parts.end(); }
    // Destroys every part (releasing its values).
    void clear() { m_parts.clear(); }
    // Room for exactly `count` parts at once; false when refused.
    bool reserve(u32 count) { return m_parts.reserve(count); }

private:
    u_vector<ai_script_part> m_parts;
};

class ai_script : public gtl::intrusive_base {
public:
    ai_script() = default;
    // A built-in script's start: `id` and its name in ai::script_tokens
    // (1 to 250), no parts, both sets clear.
    explicit ai_script(u32 id);

    // For a built-in script its ai::scripts id and its name in
    // ai::script_tokens; an NPC's own scripts carry what their builder gives.
    u32 _id = ai::scr_none;
    str_shared _name;
    ai_script_parts parts;
    ai::preconds _interrupts;
    ai::preconds _neg_interrupts;

    // The whole script. `owner` (may be null) names the NPC in log lines.
    void save_active(u_archive& out, const base_npc* owner) const;
    // Replaces everything the script holds with the stored script. A stored
    // part count above 65,535 (or more than the bytes left could hold) or a
    // set whose count is not 5 is damage: one "!" line, the archive is
    // marked failed (the caller's load goes on with its defaults) and the
    // script stays as it was. False then.
    bool load_active(u_archive& in, const base_npc* owner);
};

// A reference to a script (the form above). `name` is the caller's field
// name ("_script"), not stored. A built-in script goes by its id, one of
// the owner's own by its place in owner->enum_scripts; anything else, or a
// reference that names nothing (an id the table lacks, an index past the
// owner's list, another source), reads back as null; load_script answers
// false then (a stored null reference is true).
void save_script(u_archive& out, const char* name, const ai_script* script, const base_npc* owner);
bool load_script(u_archive& in, const char* name, const ai_script*& script, const base_npc* owner);

// A task's place in a script.
struct ai_script_player {
    const ai_script* script = nullptr;
    u32 part_index = 0;

    void save_active(u_archive& out, const base_npc* owner) const;
    // False when the stored reference names nothing now (load_script).
    bool load_active(u_archive& in, const base_npc* owner);
};
