/*
 * Loads and saves a table of sound ids with their variants, and starts one variant of a requested
 * id. The shortcuts play and play_lamp turn an entry of hud_sounds() into a play_hud_sound call,
 * which looks up the id, picks a variant by moving the seed, and holds that variant's lock while
 * restarting it. The variant is used through a pointer into the table, so the table must not
 * change while a sound is being started.
 */
#include "game/hud/chud_sounds.h"

#include "core/archive/u_archive.h"
#include "game/name_tables.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The level runs from this state on.
constexpr s32 level_running = 5;
constexpr u32 interface_flags = 0x26;
constexpr u32 attached_flags = 0x24 | usound::play_flag::positioned;

bool level_running_now()
{
    return g_level && g_level->load_state() >= level_running;
}

} // namespace

void chud_sounds::load(u_archive& archive)
{
    m_sounds.clear();
    if (auto records = archive.r_array(0, "sounds", "rec_%04d")) {
        for (auto* record = records->next(); *record; record = records->next()) {
            hud_sound entry;
            entry.id = (*record)->r_str(0, "sound_id");
            if (auto variants = (*record)->r_array(0, "sub_sounds", "rec_%04d"))
                for (auto* variant = variants->next(); *variant; variant = variants->next()) {
                    // When the vector grows, the earlier variants go through locked_sound's copy
                    // constructor, which copies the sound and leaves the new lock at 0.
                    entry.variants.emplace_back();
                    entry.variants.back().sound = r_sound(**variant, 0, "sound");
                }
            m_sounds.push_back(std::move(entry));
        }
    }
}

void chud_sounds::save(u_archive& archive) const
{
    auto records = archive.w_array(0, "sounds", "rec_%04d", u32(m_sounds.size()));
    for (const hud_sound& entry : m_sounds) {
        u_archive& out = **records->next();
        out.w_str(0, "sound_id", "stringz", entry.id);
        auto variants = out.w_array(0, "sub_sounds", "rec_%04d", u32(entry.variants.size()));
        for (const locked_sound& variant : entry.variants)
            (*variants->next())->w_str(0, "sound", "sound", variant.sound.name());
    }
}

chud_sounds::hud_sound* chud_sounds::entry(const str_shared& id)
{
    for (hud_sound& sound : m_sounds)
        if (sound.id == id)
            return &sound;
    return nullptr;
}

chud_sounds::locked_sound* chud_sounds::pick(hud_sound& sound)
{
    const u32 count = u32(sound.variants.size());
    if (count == 0)
        return nullptr;
    if (count < 2)
        return &sound.variants[0];
    // The first step from seed 1 gives 2745024, whose upper bits are 41; with three variants that
    // is 41 % 2 = 1, the second one. With two variants the divisor is 1, so the first is picked.
    m_seed = m_seed * 214013u + 2531011u;
    return &sound.variants[((m_seed >> 16) & 0x7FFF) % (count - 1)];
}

chud_sounds::locked_sound* chud_sounds::find_sound(const str_shared& id)
{
    hud_sound* sound = entry(id);
    return sound ? pick(*sound) : nullptr;
}

void chud_sounds::play_hud_sound(const str_shared& id, float volume, const gtl::weak_ptr<uobject>& owner,
                                 bool attached)
{
    if (!level_running_now())
        return;
    locked_sound* variant = find_sound(id);
    if (!variant)
        return;
    u32 free = 0;
    // The strong form fails only when the lock is really held; a weak exchange could fail for no
    // reason and drop the sound. The seed has already moved by now, so a skipped play still uses
    // up a pick.
    if (!variant->lock.compare_exchange_strong(free, ~0u, std::memory_order_acquire))
        return;
    variant->sound.stop();
    uobject* object = owner.get();
    usound::play_params params;
    if (!object || object == g_level->player()) {
        params.flags = interface_flags;
    } else if (attached) {
        params.flags = attached_flags;
        params.voice = object->voice();
        params.owner = object;
    } else {
        params = obj_play_params(owner, 0, 0, 0.0f);
    }
    g_sound->play(variant->sound, params);
    // A feedback that has already finished is dropped here, and the volume is set only on one
    // still playing.
    if (variant->sound.feedback && variant->sound.feedback->finished())
        variant->sound.feedback = nullptr;
    else if (variant->sound.feedback)
        variant->sound.feedback->volume(volume);
    variant->lock.store(0, std::memory_order_release);
}

void chud_sounds::play(sound_id id, float volume)
{
    const auto* names = hud_sounds();
    // The order must follow sound_id, since the enumerator is the index: money_ammo is 1 and gives
    // take_ammo_money. The id is not range-checked, so it must be one of the enumerators.
    const str_shared* by_id[] = {&names->change_weapon, &names->take_ammo_money, &names->take_ammo_default,
                                 &names->take_object,   &names->knife,           &names->grenade,
                                 &names->arrow,         &names->filter,          &names->medkit,
                                 &names->cant_use,      &names->default_};
    play_hud_sound(*by_id[id], volume, {}, false);
}

void chud_sounds::play_lamp(bool on, const gtl::weak_ptr<uobject>& owner)
{
    play_hud_sound(on ? hud_sounds()->lamp_on : hud_sounds()->lamp_off, 1.0f, owner, true);
}

bool chud_sounds::hud_sound_playing(const str_shared& id)
{
    bool playing = false;
    for (hud_sound& sound : m_sounds) {
        if (sound.id != id)
            continue;
        // live() stands first in the expression so that it is called for each variant, even once
        // one is found playing; swapping the operands would skip the rest. Entries that share an
        // id are all visited, while entry() stops at the first.
        for (locked_sound& variant : sound.variants)
            playing = variant.sound.live() || playing;
    }
    return playing;
}
