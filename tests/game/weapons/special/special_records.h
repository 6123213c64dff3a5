#pragma once
// What the overheating rifle's and the revolver's tests share: a reader
// over written bytes, a record of a class from the writers, and a sound
// manager that records every play with a feedback whose volume is kept.

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game_data/weapon_data_writer.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/level_doubles.h"

namespace special_records {

inline u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

inline vfx::bytes record_of(const std::string& class_name, const vfx::firearm_fields& fields, u8 options = 0)
{
    vfx::weapon_record_fields weapon;
    weapon.version = 30;
    weapon.hud_fire_bone = weapon.hud_shell_bone = "";
    return vfx::firearm_static_record(class_name, weapon, fields, options);
}

class recorded_feedback final : public usound::play_feedback {
public:
    explicit recorded_feedback(const usound::play_params& params) : play_feedback(params) {}
};

class sound_double final : public support::recording_sound {
public:
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        plays.push_back(sound.definition.get());
        sound.feedback = gtl::intrusive_ptr<recorded_feedback>(new recorded_feedback(params));
    }
    std::vector<const usound::handle_def*> plays;
};

} // namespace special_records
