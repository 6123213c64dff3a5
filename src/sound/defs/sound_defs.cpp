/*
 * Loads, saves and links sound definitions, and finds the source that a definition plays. load()
 * reads names, link() turns them into references once the definitions can be found, and unlink()
 * drops the references but keeps the names. select() then walks down through banks, masks, voices
 * and mixes to a source, each step going through select_below(). One state word travels along: a
 * choosing level uses its low bits to remember what it has played and hands the rest to the level
 * below.
 */
#include "sound/defs/sound_defs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/urandom.h"
#include "sound/io/sound_source_ogg.h"
#include "sound/manager/sound_manager_impl.h"

namespace {

constexpr u32 max_voice_name = 255;

// round(volume x 63) in the 7 bits the flags keep: what lies above them is
// held at their largest value, not wrapped; not a number and below 0 are 0.
u32 volume_steps(float volume, metadata_load& context)
{
    if (!(volume > 0))
        return 0;
    // A volume of 0.5 gives 31.5 and rounds to 32; 3.0 gives 189, more than 7 bits hold. The limit
    // is tested while the value is still a float, because converting one too large for u32 is
    // undefined.
    const float steps = std::round(volume * 63.0f);
    if (steps > float(source_def::max_nonpos_volume)) {
        ++context.held_volumes;
        return source_def::max_nonpos_volume;
    }
    return u32(steps);
}

str_shared r_choose(u_archive& in, const char* name)
{
    return archive_fields::r_reference(in, 0, name, "choose");
}

// The most items a choosing level remembers: one bit each in the word.
constexpr u32 remembered_items = 31;
// Banks up to this size find their item by counting, not by bisection.
constexpr u32 small_bank = 16;

void tell_unremembered(const sound_handle_def& level, u32 count)
{
    if (count > remembered_items)
        rlog("! sound: '%s' chooses among %u items; past %u its choices are not kept from repeating",
             level.name.c_str(), count, remembered_items);
}

// One choosing level of `count` items over the state word: the level's
// bits are the low `count` ones, the level below's the bits above them.
// `draw` gives a candidate index, `item` the definition at an index.
template <class Draw, class Item>
sound_source* choose(u32& state, u32 count, Draw draw, Item item, sound_handle_def::walk& walk)
{
    if (count == 0)
        return nullptr;
    // No room for the level's bits: the word goes down whole.
    if (count > remembered_items)
        return sound_handle_def::select_below(item(draw()), state, walk);
    // The shift is defined because count is at most 31 here. Three items give the mask 7, and the
    // level below gets the state from bit 3 up.
    const u32 all = (1u << count) - 1;
    u32 used = state & all;
    u32 below = state >> count;
    // With a single item the stored bit is always set after the first pick, so this reset is what
    // leaves an item open. Without an open bit the search below would end in a shift by 32.
    if (used == all)
        used = 0;
    // A used candidate steps to the next unused item, wrapping: the first
    // open bit at or above it, else the lowest open bit.
    u32 at = draw();
    // With four items of which 1 and 2 are used, a draw of 1 leaves 0 and 3 open; shifted down by
    // 1, the first open bit is 2 places up, so item 3 is taken. With 2 and 3 used, a draw of 2
    // finds nothing ahead and wraps to item 0.
    const u32 open = ~used & all;
    const u32 ahead = open >> at;
    at = ahead ? at + u32(std::countr_zero(ahead)) : u32(std::countr_zero(open));
    used |= 1u << at;
    // The round is over: the next one starts with this pick remembered, so
    // that it cannot be the next round's first.
    if (used == all)
        used = 1u << at;
    sound_source* chosen = sound_handle_def::select_below(item(at), below, walk);
    // Stored even if nothing was found below, so an item without a source still uses up its turn.
    // Bits of the lower level pushed past bit 31 are lost.
    state = used | (below << count);
    return chosen;
}

} // namespace

void sound_handle_def::on_last_release()
{
    m_owner->i_destroy_handle_def(this);
}

sound_source* sound_handle_def::select(u32& state, const str_shared& voice, const str_shared& language)
{
    walk from_here{voice, language};
    sound_source* chosen = select_below(this, state, from_here);
    if (!from_here.too_deep)
        return chosen;
    // Logged once per definition, since a sound may be selected again and again.
    if (!m_told_too_deep)
        rlog("! sound: '%s' leads more than %u definitions deep (a definition that reaches itself); it plays nothing",
             name.c_str(), max_select_depth);
    m_told_too_deep = true;
    return nullptr;
}

sound_source* sound_handle_def::select_below(sound_handle_def* definition, u32& state, walk& walk)
{
    if (!definition)
        return nullptr;
    // This limit is what ends the walk when definitions lead back to themselves. The depth is
    // undone on the way up, so it counts the levels of the current path.
    if (walk.depth >= max_select_depth) {
        walk.too_deep = true;
        return nullptr;
    }
    ++walk.depth;
    sound_source* chosen = definition->select_step(state, walk);
    --walk.depth;
    return chosen;
}

// ---- sources ---------------------------------------------------------------

void source_file_def::load(u_archive& in, metadata_load& context)
{
    const u64 peak = in.r_u16(0, "rms_peak");
    const u64 begin = in.r_u16(0, "rms_begin");
    const u32 channels = in.r_u8(0, "num_channels") & 3;
    // Samples take two bytes: 176400 bytes in 2 channels are 44100 frames.
    const u32 bytes = in.r_u32(0, "bytes_total");
    // No channels, no frames: the count is not divided by zero.
    u32 frames = channels ? bytes / 2 / channels : 0;
    if (frames > max_frames) {
        ++context.held_lengths;
        frames = max_frames;
    }
    // From the low end: 16 bits of begin, 16 of peak, 29 of frames and 2 of channels. Bit 63 is
    // not part of the record and is carried over. The frame count is limited above so that it does
    // not run into the channel bits.
    bits = (bits & (1ull << 63)) | begin | (peak << 16) | (u64(frames) << 32) | (u64(channels) << 61);
}

void source_file_def::save(u_archive& out) const
{
    out.w_u16(0, "rms_peak", "u16", u16(rms_peak()));
    out.w_u16(0, "rms_begin", "u16", u16(rms_begin()));
    out.w_u8(0, "num_channels", "u8", u8(channels()));
    out.w_u32(0, "bytes_total", "u32", frames() * 2 * channels());
}

void source_def::load(u_archive& in, metadata_load& context)
{
    const bool localized = in.r_bool(0, "localizable");
    const bool subtitled = in.r_bool(0, "sub_titles");
    const u32 radius = in.r_u8(0, "sub_radius") & 0x7F;
    const u32 spl = in.r_u8(0, "spl_override");
    const u32 volume = volume_steps(in.r_fp32(0, "nonpos_volume"), context);
    const bool hdr = in.r_bool(0, "nonpos_hdr");
    const bool loop = in.r_bool(0, "using_as_looped");
    u32 preset = in.r_u32(0, "type_preset") & 0x3F;
    // Six bits hold 43 to 63 too, which name no preset.
    if (preset >= source_type_preset_count) {
        ++context.bad_presets;
        preset = 0;
    }
    // Bits 0 and 1 are localized and subtitled, 2 to 9 the spl value, 10 to 15 the preset, 16 the
    // loop, 17 to 23 the volume, 24 hdr and 25 to 31 the radius. Each value was cut or held to its
    // width above, so none spills into its neighbour.
    flags = (localized ? 1u : 0u) | (subtitled ? 2u : 0u) | (spl << 2) | (preset << 10) | (loop ? 1u << 16 : 0u) |
            (volume << 17) | (hdr ? 1u << 24 : 0u) | (radius << 25);
    if (!localized) {
        file.load(in, context);
        return;
    }
    if (auto langs = in.r_array(0, "langs", "rec_%04d"))
        for (auto* lang = langs->next(); *lang; lang = langs->next()) {
            // The records of other languages are read too but not kept, and their held lengths
            // still count in `context`. If no record matches, `file` stays as it was.
            const bool wanted = (*lang)->r_str(0, "lang") == context.language;
            source_file_def record;
            record.load(**lang, context);
            if (wanted)
                file = record;
        }
}

void source_def::save(u_archive& out) const
{
    out.w_bool(0, "localizable", "bool", localizable());
    out.w_bool(0, "sub_titles", "bool", sub_titles());
    out.w_u8(0, "sub_radius", "u8", u8(sub_radius()));
    out.w_u8(0, "spl_override", "u8", u8(spl_override()));
    // Loading gets the same step back: 32 is written as about 0.508, which times 63 rounds to 32.
    out.w_fp32(0, "nonpos_volume", "fp32", float(nonpos_volume_steps()) / 63.0f);
    out.w_bool(0, "nonpos_hdr", "bool", nonpos_hdr());
    out.w_bool(0, "using_as_looped", "bool", looped());
    out.w_u32(0, "type_preset", "u32", type_preset());
    if (!localizable()) {
        file.save(out);
        return;
    }
    // The record of the current language is the one a source keeps.
    auto langs = out.w_array(0, "langs", "rec_%04d", 1);
    u_archive& lang = **langs->next();
    lang.w_str(0, "lang", "stringz", m_owner->language());
    file.save(lang);
}

sound_source* source_def::select_step(u32&, walk&)
{
    // Made at the first selection and kept, so later selections return the same object. The caller
    // gets a plain pointer; the reference stays here.
    if (!m_source)
        m_source = source_ref(new sound_source_ogg(name, file, flags, m_owner->cache_l1()));
    return m_source.get();
}

// ---- banks -----------------------------------------------------------------

void bank_def::load(u_archive& in, metadata_load&)
{
    items.clear();
    if (auto rows = in.r_array(0, "items", "item_%04d")) {
        // Reserving only saves regrowth, so its failure is ignored; each push is checked on its
        // own.
        if (rows->count_fits(2))
            (void)items.reserve(rows->count());
        for (auto* row = rows->next(); *row; row = rows->next()) {
            item entry;
            entry.name = (*row)->r_str(0, "handle");
            entry.probability = (*row)->r_fp32(0, "probability");
            if (!grown(items.push_back(entry), "sound bank items"))
                break;
        }
    }
    normalize();
}

void bank_def::save(u_archive& out) const
{
    auto rows = out.w_array(0, "items", "item_%04d", items.size());
    for (const item& entry : items) {
        u_archive& row = **rows->next();
        row.w_str(0, "handle", "stringz", entry.name);
        row.w_fp32(0, "probability", "fp32", entry.probability);
    }
}

// Turns the weights into running starts, which the file does not hold. Weights 1, 3 and 1 give the
// starts 0, 1 and 4 and a total of 5, so they need not add up to 1.
void bank_def::normalize()
{
    total = 0;
    for (item& entry : items) {
        entry.start = total;
        total += entry.probability;
    }
}

void bank_def::link(sound_manager& manager)
{
    for (item& entry : items)
        entry.definition = manager.find_def(entry.name);
    tell_unremembered(*this, items.size());
}

u32 bank_def::draw()
{
    // With the starts 0, 1 and 4, an x of 2 has two starts below it and so picks item 1. The
    // bisection gives the same count, provided the starts ascend, which means no negative weights.
    const float x = float(urandom::draw_owned(seed)) / 32767.0f * total;
    // The items whose start is below x, less one: the last of them holds
    // x. A shot's or a step's few items are counted without branches.
    u32 below = 0;
    if (items.size() <= small_bank) {
        for (const item& entry : items)
            below += entry.start < x ? 1 : 0;
    } else {
        below = u32(std::lower_bound(items.begin(), items.end(), x,
                                     [](const item& entry, float at) { return entry.start < at; }) -
                    items.begin());
    }
    // An x of 0 has no start below it and belongs to the first item.
    return below == 0 ? 0 : below - 1;
}

sound_source* bank_def::select_step(u32& state, walk& walk)
{
    return choose(
        state, items.size(), [this] { return draw(); },
        [this](u32 at) { return items[at].definition.get(); }, walk);
}

// ---- choosers --------------------------------------------------------------

void mask_def::link(sound_manager&)
{
    tell_unremembered(*this, items.size());
}

sound_source* mask_def::select_step(u32& state, walk& walk)
{
    // A count of 0 never reaches the division, as choose() returns before it draws.
    const u32 count = items.size();
    return choose(
        state, count, [count] { return urandom::game.draw() % count; },
        [this](u32 at) { return items[at].get(); }, walk);
}

void bank_def::unlink()
{
    for (item& entry : items)
        entry.definition = nullptr;
}

// ---- voices ----------------------------------------------------------------

void voice_set_def::load(u_archive& in, metadata_load&)
{
    voices.clear();
    if (auto rows = in.r_array(0, "items", "item_%04d"))
        for (auto* row = rows->next(); *row; row = rows->next()) {
            voice entry;
            entry.name = (*row)->r_str(0, "name");
            entry.folder = (*row)->r_str(0, "folder");
            if (!grown(voices.push_back(entry), "sound voice set"))
                break;
        }
}

void voice_set_def::save(u_archive& out) const
{
    auto rows = out.w_array(0, "items", "item_%04d", voices.size());
    for (const voice& entry : voices) {
        u_archive& row = **rows->next();
        row.w_str(0, "name", "stringz", entry.name);
        row.w_str(0, "folder", "stringz", entry.folder);
    }
}

u32 voice_set_def::voice_index(const str_shared& name) const
{
    for (u32 i = 0; i < voices.size(); ++i)
        if (voices[i].name == name)
            return i;
    // An unknown voice falls back to the first one. An empty set gives 0 as well, so the caller
    // must check the index.
    return 0;
}

void voice_def::load(u_archive& in, metadata_load&)
{
    voice_set_name = in.r_str(0, "voice_set");
    brief_name = in.r_str(0, "brief_name");
}

void voice_def::save(u_archive& out) const
{
    out.w_str(0, "voice_set", "stringz", voice_set_name);
    out.w_str(0, "brief_name", "stringz", brief_name);
}

void voice_def::link(sound_manager& manager)
{
    per_voice.clear();
    voice_set = manager.find_def(voice_set_name);
    voice_set_def* set = voice_set ? voice_set->cast_voice_set_def() : nullptr;
    if (!set)
        return;
    if (!grown(per_voice.reserve(set->voices.size()), "sound voice lines"))
        return;
    // A line goes in for each voice, even an empty one, because per_voice is read by the voice's
    // index in the set. The room was reserved above, so the pushes need no check.
    for (const voice_set_def::voice& each : set->voices) {
        char name[max_voice_name + 1];
        // The folder "guard" and the brief name "hello" look up "guard\hello". snprintf returns
        // the full length even when it cuts the text, which is how a name that is too long shows.
        const int length = std::snprintf(name, sizeof name, "%s\\%s", each.folder.c_str(), brief_name.c_str());
        def_ref line;
        // A longer name resolves to nothing.
        if (length >= 0 && u32(length) <= max_voice_name)
            line = manager.find_def(str_shared(name));
        (void)per_voice.push_back(line);
    }
}

sound_source* voice_def::select_step(u32& state, walk& walk)
{
    voice_set_def* set = voice_set ? voice_set->cast_voice_set_def() : nullptr;
    if (!set)
        return nullptr;
    const u32 at = set->voice_index(walk.voice);
    // A voice level keeps no memory of its own, so the state word goes down whole.
    return at < per_voice.size() ? select_below(per_voice[at].get(), state, walk) : nullptr;
}

void voice_def::unlink()
{
    voice_set = nullptr;
    per_voice.clear(true);
}

// ---- pairs -----------------------------------------------------------------

void mix_def::load(u_archive& in, metadata_load&)
{
    master_name = r_choose(in, "master");
    slave_name = r_choose(in, "slave");
    slave_volume_factor = in.r_fp32(0, "slave_volume_factor");
}

void mix_def::save(u_archive& out) const
{
    out.w_str(0, "master", "choose", master_name);
    out.w_str(0, "slave", "choose", slave_name);
    out.w_fp32(0, "slave_volume_factor", "fp32", slave_volume_factor);
}

void mix_def::link(sound_manager& manager)
{
    master = manager.find_def(master_name);
    slave = manager.find_def(slave_name);
}

void mix_def::unlink()
{
    master = nullptr;
    slave = nullptr;
}

sound_source* mix_def::select_step(u32& state, walk& walk)
{
    // The walk follows the master only; the slave takes no part in it and uses no state bits.
    return select_below(master.get(), state, walk);
}
