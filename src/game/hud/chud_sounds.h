#pragma once
// chud_sounds ("ui.ui_hud_sounds"): the HUD's short interface sounds. Each
// sound id has recorded variants, one picked at random for each play on the
// table's own generator (seeded with 1); a variant being started is not
// started twice at once.
//
// The ids the HUD itself plays are the names of hud_sounds()
// (game/name_tables.h).
//
//   "sounds"        array of records: "sound_id" (stringz) and
//   . "sub_sounds"  array of records: "sound" (a sound, by name)
//
// With two or more variants the pick is modulo count - 1, so the last is
// never heard; an id without variants plays nothing.
//
// Threads: the table is read-only after loading. Any thread may play: each
// variant's lock word keeps two threads from restarting it at once (the
// loser skips its play); the seed moves on without a lock.

#include <atomic>
#include <vector>

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound.h"

class u_archive;
class uobject;

class chud_sounds {
public:
    struct locked_sound {
        usound::sound sound;
        std::atomic<u32> lock{0};

        locked_sound() = default;
        locked_sound(const locked_sound& other) : sound(other.sound) {}
        locked_sound& operator=(const locked_sound& other)
        {
            sound = other.sound;
            return *this;
        }
    };
    struct hud_sound {
        std::vector<locked_sound> variants;
        str_shared id;
    };

    // The shortcuts of the HUD's own sounds (all at volume 1, no owner).
    enum sound_id : u32 {
        change_weapon,
        money_ammo,
        default_ammo,
        take_object,
        knife,
        grenade,
        arrow,
        filter,
        medkit,
        cant_use,
        default_sound,
    };

    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // Plays one variant of `id` (nothing before the level runs, state 5):
    // as an interface sound without a live owner or for the level's player;
    // bound to the owner when `attached`; else at the owner.
    void play_hud_sound(const str_shared& id, float volume, const gtl::weak_ptr<uobject>& owner, bool attached);
    void play(sound_id id, float volume);
    void play_lamp(bool on, const gtl::weak_ptr<uobject>& owner);
    // The variant a play would pick (moving the seed the same way); null
    // when the id is not in the table or has no variants.
    locked_sound* find_sound(const str_shared& id);
    // Any variant of any entry of that id is still playing; finished
    // feedbacks met on the way are let go.
    bool hud_sound_playing(const str_shared& id);

    const std::vector<hud_sound>& table() const { return m_sounds; }
    u32 seed() const { return m_seed; }

private:
    hud_sound* entry(const str_shared& id);
    locked_sound* pick(hud_sound& entry);

    u32 m_seed = 1;
    std::vector<hud_sound> m_sounds;
};
