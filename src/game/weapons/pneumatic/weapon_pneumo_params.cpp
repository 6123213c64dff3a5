// The pneumatic weapon's two record parts and the arithmetic of its
// pressure.

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "game/weapons/pneumatic/weapon_pneumo.h"
#include "sound/sound_fields.h"

namespace {

using pneumo = weapon_pneumo_static_params;
using pneumo_hud = pneumo_hud_static_params;

// Ties an archive key to the record member it fills. Load and save walk the same table, so a new
// entry reaches both and the two cannot disagree about the order.
struct pneumo_name {
    const char* key;
    str_shared pneumo::*value;
};
constexpr pneumo_name pneumo_names[] = {
    {"event_pumpout_ready", &pneumo::event_pumpout_ready}, {"anim_pump_in", &pneumo::anim_pump_in},
    {"anim_pump_out", &pneumo::anim_pump_out},             {"anim_pumping", &pneumo::anim_pumping},
    {"anim_pump_idle", &pneumo::anim_pump_idle},
};
// Entries 19 to 28, in file order.
constexpr const char* pneumo_sound_keys[] = {
    "snd_pump_in_prefix",       "snd_pump_out_prefix",      "snd_pump_low_prefix",   "snd_pump_normal_prefix",
    "snd_pump_high_prefix",     "snd_overpump_drop_prefix", "snd_overpump_shot_prefix", "snd_empty_shot_prefix",
    "snd_empty_prefix",         "snd_nopressure_prefix",
};
// Ten keys starting at entry 19 must end exactly at sound_count. A key added or removed without
// changing the count stops the build, instead of shifting sounds or indexing past the array.
static_assert(pneumo_data::pump_in_sound + std::size(pneumo_sound_keys) == pneumo_data::sound_count);

struct pneumo_float {
    const char* key;
    float pneumo::*value;
};
constexpr pneumo_float pressures[] = {
    {"pressure_minimal", &pneumo::pressure_minimal},
    {"pressure_low", &pneumo::pressure_low},
    {"pressure_normal", &pneumo::pressure_normal},
    {"pressure_max", &pneumo::pressure_max},
    {"pressure_shot_drop", &pneumo::pressure_shot_drop},
    {"pressure_overpump_drop", &pneumo::pressure_overpump_drop},
    {"pressure_overpump_boost", &pneumo::pressure_overpump_boost},
    {"pressure_pump_raise", &pneumo::pressure_pump_raise},
};

// Handed to both the read and the write of the pump tracks, so the type string is the same in both
// directions.
constexpr const char* track_type = "camera_track, str_shared";
struct pneumo_track {
    const char* key;
    str_shared pneumo_hud::*value;
};
constexpr pneumo_track pump_tracks[] = {
    {"pump_in_track", &pneumo_hud::pump_in_track},
    {"pump_idle_track", &pneumo_hud::pump_idle_track},
    {"pumping_track", &pneumo_hud::pumping_track},
    {"pump_out_track", &pneumo_hud::pump_out_track},
};

} // namespace

// Reads the fields in the order save writes them; a field added to one has to go to the same place
// in the other.
void weapon_pneumo_static_params::load(u_archive& in, u16 version)
{
    weapon_magazined_static_params::load(in, version);
    for (const pneumo_name& field : pneumo_names)
        this->*field.value = in.r_str(0, field.key);
    // Built from the names just read, so it has to stay below the loop. The event name is left
    // out, as it is not a motion.
    const str_shared precached[] = {anim_pump_in, anim_pump_out, anim_pumping, anim_pump_idle};
    chud_item_container::precache_seqs(hud_model, precached, std::size(precached));
    snd_pump_ai_type = in.r_u32(0, "snd_pump_ai_type");
    snd_ssss_max_volume = in.r_fp32(0, "snd_ssss_max_volume");
    (void)sounds.resize(pneumo_data::sound_count);
    // Key 0 fills entry pump_in_sound and key 9 the last one. The array needs its full size before
    // this loop, and the entries below pump_in_sound are not touched here.
    for (u32 i = 0; i < std::size(pneumo_sound_keys); ++i)
        sounds[pneumo_data::pump_in_sound + i] = r_sound(in, 0, pneumo_sound_keys[i]);
    for (const pneumo_float& field : pressures)
        this->*field.value = in.r_fp32(0, field.key);
    pump_delay = in.r_u32(0, "pump_delay");
}

void weapon_pneumo_static_params::save(u_archive& out) const
{
    weapon_magazined_static_params::save(out);
    for (const pneumo_name& field : pneumo_names)
        out.w_str(0, field.key, "stringz", this->*field.value);
    out.w_u32(0, "snd_pump_ai_type", "u32", snd_pump_ai_type);
    out.w_fp32(0, "snd_ssss_max_volume", "fp32", snd_ssss_max_volume);
    for (u32 i = 0; i < std::size(pneumo_sound_keys); ++i) {
        const u32 entry = pneumo_data::pump_in_sound + i;
        // A record whose sound array is shorter than the full count writes an empty name for each
        // absent entry. The key still goes out, so the sequence that load expects is kept.
        out.w_str(0, pneumo_sound_keys[i], "sound", entry < sounds.size() ? sounds[entry].name() : str_shared());
    }
    for (const pneumo_float& field : pressures)
        out.w_fp32(0, field.key, "fp32", this->*field.value);
    out.w_u32(0, "pump_delay", "u32", pump_delay);
}

void pneumo_hud_static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& view, u16 version)
{
    magazined_hud_static_params::load(in, view, version);
    for (const pneumo_track& field : pump_tracks)
        this->*field.value = archive_fields::r_reference(in, 0, field.key, track_type);
}

void pneumo_hud_static_params::save(u_archive& out, const gtl::intrusive_ptr<urender::model>& view) const
{
    magazined_hud_static_params::save(out, view);
    for (const pneumo_track& field : pump_tracks)
        out.w_str(0, field.key, track_type, this->*field.value);
}

// ---- the arithmetic ----------------------------------------------------------------------------

namespace pneumo_math {

// Scales a shot by pressure in three zones: the boost above normal, 1 between low and normal, and
// a cubic fall below low. With minimal 2 and low 10, m is 0.2; p 5 gives x 0.5 and 0.8 * 0.125 +
// 0.2 = 0.3.
float shot_factor(float p, const weapon_pneumo_static_params& r)
{
    if (p > r.pressure_normal)
        return r.pressure_overpump_boost;
    // Not above 0 (NaN included): a record without a weak zone.
    if (p > r.pressure_low || !(r.pressure_low > 0))
        return 1.0f;
    // pressure_low is above 0 here, so both divisions are defined. The curve gives m at p 0 and
    // exactly 1 at p equal to pressure_low, so it meets the flat zone without a step.
    const float m = r.pressure_minimal / r.pressure_low;
    const float x = p / r.pressure_low;
    return (1 - m) * x * x * x + m;
}

// Where p lies between normal (0) and max (1), not clamped: with normal 10 and max 15, p 12 gives
// 0.4 and p 5 gives -1.
float overpump_fraction(float p, const weapon_pneumo_static_params& r)
{
    const float span = r.pressure_max - r.pressure_normal;
    // The negated test also catches a NaN span, besides max equal to or below normal, and so keeps
    // the division from a zero.
    if (!(span > 0))
        return 0.0f;
    return (p - r.pressure_normal) / span;
}

// Only the pressure above normal leaks. With normal 10, drop 2 and dts 0.5, p 12 becomes 11, while
// p 10.5 would reach 9.5 and is held at 10.
float leaked(float p, float drop, float dts, bool pump_up, const weapon_pneumo_static_params& r)
{
    if (!(p > r.pressure_normal))
        return p;
    if (!pump_up)
        p -= drop * dts;
    return p < r.pressure_normal ? r.pressure_normal : p;
}

float pumped(float p, float dts, float speed, const weapon_pneumo_static_params& r)
{
    // With raise 4, speed 1.5 and dts 0.5 a step adds 3, so p 13 under a max of 15 reaches 16 and
    // is cut to 15.
    p += dts * r.pressure_pump_raise * speed;
    if (p > r.pressure_max)
        p = r.pressure_max;
    return p < 0 ? 0 : p;
}

bool full(float p, const weapon_pneumo_static_params& r)
{
    // Not more than the margin below it: within it, above it, or NaN.
    return !(r.pressure_max - p > pneumo_data::full_margin);
}

} // namespace pneumo_math
