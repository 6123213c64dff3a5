/*
 * Builds AI scripts out of parts and saves and loads them, the references to them and the playback
 * positions in them. A script's contents are written field by field and read back in the same
 * order, so a change to a save function needs the same change in its load function. A reference is
 * stored not as contents but as a place to look: an id in the script manager's library or an index
 * into the owner's own scripts. Loading reports through its bool result whether the script was
 * restored or found.
 */
#include "ai/scripts/ai_script.h"

#include "ai/scripts/ai_script_manager.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"

namespace {

using value = ai_script_part::value;

// What a stored part takes at least without tags: its code, four value
// tags and the two flags. A count the bytes left cannot hold is damage.
constexpr u32 least_part_bytes = 4 + 4 + 2;
constexpr u32 set_words = ai::preconds::word_count;

// Sources of a script reference.
enum script_source : u8 { source_none = 0, source_library = 1, source_owner = 2 };
// The id that id_by_scr gives for a script outside the library; save_script takes it as the sign
// to search the owner's scripts.
constexpr u32 no_id = 0xFFFFFFFF;

const char* owner_name(const base_npc* owner)
{
    return owner ? owner->name().c_str() : "";
}

void save_set(u_archive& out, const char* name, const ai::preconds& set)
{
    out.w_u32_words(0, name, "u32_array", set.words, set_words);
}

// False when the stored count is not the set's five words.
bool load_set(u_archive& in, const char* name, ai::preconds& set)
{
    // The words are read into a local array first, so the set is not touched when the count is
    // wrong.
    u32 words[set_words] = {};
    const u32 count = in.r_u32_words(0, name, words, set_words);
    if (count != set_words)
        return false;
    for (u32 w = 0; w < set_words; ++w)
        set.set_word(w, words[w]);
    return true;
}

// The list has room for the part (reserved for the stored count).
void load_part(u_archive& in, ai_script_parts& parts)
{
    ai_script_part* part = parts.add(ai::parts(in.r_u32(0, "_part")));
    if (!part)
        return;
    // These reads follow the order of save_part: the code, the four values, then the enter and
    // exit flags.
    for (u32 i = 0; i < 4; ++i)
        part->data(i).load(in);
    part->_on_enter = in.r_bool(0, "_on_enter");
    part->_on_exit = in.r_bool(0, "_on_exit");
}

void save_part(u_archive& out, const ai_script_part& part)
{
    out.w_u32(0, "_part", "u32", u32(part.code));
    for (u32 i = 0; i < 4; ++i)
        part.data(i).save(out);
    out.w_bool(0, "_on_enter", "bool", part._on_enter);
    out.w_bool(0, "_on_exit", "bool", part._on_exit);
}

// The owner's own scripts, in its fixed order.
u_vector<const ai_script*> owner_scripts(const base_npc* owner)
{
    u_vector<const ai_script*> list;
    // Without an owner the list is empty, so a search in it finds nothing and any index is out of
    // range.
    if (owner)
        owner->enum_scripts(list);
    return list;
}

} // namespace

// ---- the builder ----------------------------------------------------------

ai_script_part* ai_script_parts::add(ai::parts code)
{
    // emplace_back gives null when the list cannot take another part. That null is passed on
    // through the other add overloads, which is why each of them tests the pointer before filling
    // in values.
    ai_script_part* part = m_parts.emplace_back();
    if (part)
        part->code = code;
    else
        rlog("! an AI script cannot take another part (%u held): part %u is left out", m_parts.size(), u32(code));
    return part;
}

ai_script_part* ai_script_parts::add(ai::parts code, u32 a)
{
    ai_script_part* part = add(code);
    if (part)
        part->_data_0 = value::uint32(a);
    return part;
}

ai_script_part* ai_script_parts::add(ai::parts code, u32 a, u32 b)
{
    // Builds on the one-value overload, which has already set _data_0 when the part exists.
    ai_script_part* part = add(code, a);
    if (part)
        part->_data_1 = value::uint32(b);
    return part;
}

ai_script_part* ai_script_parts::add(ai::parts code, const str_shared& text)
{
    ai_script_part* part = add(code);
    if (part)
        part->_data_0 = value::string(text);
    return part;
}

ai_script_part* ai_script_parts::add(ai::parts code, const value& a, const value& b, const value& c, const value& d)
{
    ai_script_part* part = add(code);
    if (part) {
        part->_data_0 = a;
        part->_data_1 = b;
        part->_data_2 = c;
        part->_data_3 = d;
    }
    return part;
}

void ai_script_parts::add_on_enter(ai::parts code, u32 a)
{
    // Nothing is returned, so a caller does not learn that the part was left out; only the log
    // line from add tells.
    if (ai_script_part* part = add(code, a))
        part->_on_enter = true;
}

void ai_script_parts::add_on_exit(ai::parts code)
{
    if (ai_script_part* part = add(code))
        part->_on_exit = true;
}

void ai_script_parts::add_on_exit(ai::parts code, u32 a)
{
    if (ai_script_part* part = add(code, a))
        part->_on_exit = true;
}

// ---- whole scripts ----------------------------------------------------------

ai_script::ai_script(u32 id) : _id(id), _name(id < ai::script_count ? ai::script_tokens[id].name : nullptr) {}

void ai_script::save_active(u_archive& out, const base_npc* owner) const
{
    (void)owner;
    out.w_u32(0, "_id", "u32", _id);
    out.w_str(0, "_name", "stringz", _name);
    // The number of parts goes out ahead of them because load_active checks it and reserves room
    // before reading the first one.
    out.w_u32(0, "_parts", "u32", parts.size());
    for (const ai_script_part& part : parts)
        save_part(out, part);
    save_set(out, "_interrupts", _interrupts);
    save_set(out, "_neg_interrupts", _neg_interrupts);
}

// Returns false on damage or lack of memory, and the script then keeps its old contents, though
// the archive has already been read past some fields.
bool ai_script::load_active(u_archive& in, const base_npc* owner)
{
    // Read aside and taken over whole, so that damage leaves the script as
    // it was.
    ai_script loaded;
    loaded._id = in.r_u32(0, "_id");
    loaded._name = in.r_str(0, "_name");
    const u32 count = in.r_u32(0, "_parts");
    // The count is checked before memory is reserved, so a damaged one cannot ask for a huge list.
    // A part takes at least 4 + 4 + 2 = 10 bytes: a count of 7 is refused when only 60 bytes are
    // left.
    if (count > ai_script_parts::max_parts || u64(count) * least_part_bytes > u64(in.unread())) {
        in.fail("%s: a saved AI script '%s' of %u parts (at most %u, in %d bytes): not read", owner_name(owner),
                loaded._name.c_str(), count, ai_script_parts::max_parts, in.unread());
        return false;
    }
    if (!loaded.parts.reserve(count)) {
        in.fail("%s: no memory for the %u parts of the saved AI script '%s'", owner_name(owner), count,
                loaded._name.c_str());
        return false;
    }
    // Stops at the first archive failure instead of filling the list with parts read from a broken
    // stream.
    for (u32 i = 0; i < count && !in.failed(); ++i)
        load_part(in, loaded.parts);
    if (!load_set(in, "_interrupts", loaded._interrupts) || !load_set(in, "_neg_interrupts", loaded._neg_interrupts)) {
        in.fail("%s: a precondition set of the saved AI script '%s' is not %u words: not read", owner_name(owner),
                loaded._name.c_str(), set_words);
        return false;
    }
    // Catches a failure during the parts or the sets that the tests above did not turn into an
    // early return. Nothing in this object has changed up to here.
    if (in.failed())
        return false;
    // From here on nothing can be refused, so the name and the part list are moved out of the
    // temporary instead of copied.
    _id = loaded._id;
    _name = std::move(loaded._name);
    parts = std::move(loaded.parts);
    _interrupts = loaded._interrupts;
    _neg_interrupts = loaded._neg_interrupts;
    return true;
}

// ---- references -------------------------------------------------------------

void save_script(u_archive& out, const char* name, const ai_script* script, const base_npc* owner)
{
    (void)name;
    // The flag lets a null script be told apart from one that cannot be found: for null it is the
    // only field written.
    out.w_bool(0, "has_script", "bool", script != nullptr);
    if (!script)
        return;
    u8 source = source_library;
    u32 id = ai_script_manager::instance().id_by_scr(script);
    // The library is asked first and the owner's list only when that fails. The third script of
    // the owner is stored as source_owner with id 2; one found in neither place keeps source_none
    // and no_id, which load_script answers with false.
    if (id == no_id) {
        const u_vector<const ai_script*> own = owner_scripts(owner);
        source = source_none;
        for (u32 i = 0; i < own.size(); ++i) {
            if (own[i] == script) {
                source = source_owner;
                id = i;
                break;
            }
        }
    }
    out.w_u8(0, "src", "u8", source);
    out.w_u32(0, "id", "u32", id);
}

// True with a null script means that none was saved; false means that one was saved but cannot be
// found now.
bool load_script(u_archive& in, const char* name, const ai_script*& script, const base_npc* owner)
{
    (void)name;
    script = nullptr;
    if (!in.r_bool(0, "has_script"))
        return true;
    const u8 source = in.r_u8(0, "src");
    const u32 id = in.r_u32(0, "id");
    if (source == source_owner) {
        const u_vector<const ai_script*> own = owner_scripts(owner);
        // The index leads to the same script only if the owner lists its scripts in the same order
        // as when saving. An index past the end gives null instead of reading outside the list.
        script = id < own.size() ? own[id] : nullptr;
    } else if (source == source_library) {
        script = ai_script_manager::instance().scr_by_id(id);
    }
    return script != nullptr;
}

// ---- playback positions -----------------------------------------------------

void ai_script_player::save_active(u_archive& out, const base_npc* owner) const
{
    // Only the reference and the position are stored here; the contents of the script are left to
    // ai_script::save_active.
    save_script(out, "_script", script, owner);
    out.w_u32(0, "_part_idx", "u32", part_index);
}

bool ai_script_player::load_active(u_archive& in, const base_npc* owner)
{
    // The result is kept until the part index has been read too, so the archive stays in step when
    // the script is not found. In that case script is null while part_index still holds the saved
    // value, so callers must go by the result.
    const bool found = load_script(in, "_script", script, owner);
    part_index = in.r_u32(0, "_part_idx");
    return found;
}
