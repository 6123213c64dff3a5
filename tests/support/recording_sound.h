#pragma once
// A sound manager for tests: it binds no sound and plays nothing, answers
// as a manager without metadata would (a handle's own name for select, the
// engine's text language, straight distances), and records the names of
// the lifecycle and level calls it is given. Test doubles derive from it
// and override what they are asked about. Tests run it on the thread that
// drives them, but for update_end_sync and the lifecycle, which it guards.

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"

namespace support {

class recording_sound : public usound::manager {
public:
    // The lifecycle and level calls in order ("_initialize", "load",
    // "level_load", "unload_dynamic", "level_unload", "_destroy" ...).
    std::vector<std::string> calls;

    void i_destroy_handle_def(usound::handle_def* definition) override { delete definition; }
    void _initialize(usound::configuration* configuration) override
    {
        if (configuration)
            m_config = *configuration;
        note("_initialize");
    }
    void _destroy() override { note("_destroy"); }
    void load() override { note("load"); }
    void loader(bool) override {}
    void hold_music(bool) override {}
    void mute(bool) override {}
    void pause(bool) override {}
    gtl::weak_ptr<scheme_handle> find_scheme(const str_shared&) override { return {}; }
    const usound::configuration& config() const override { return m_config; }

    void create(usound::sound& sound, const str_shared&) override { sound = usound::sound(); }
    void play(usound::sound&, const usound::play_params&) override {}
    str_shared select(usound::sound& sound, const str_shared&, const str_shared&) override { return sound.name(); }
    str_shared language() const override { return engine.language(); }
    str_shared language_target() const override { return engine.language(); }
    const u_vector<str_shared>& languages() const override { return m_languages; }
    void language(const char*) override {}
    void remove_end_callback(const serializable_callback&) override {}

    void update_begin(const _vec3<float>&, const _vec3<float>&, const _vec3<float>&, bool) override {}
    void update_end_sync(u_vector<usound::event>* events, u_vector<serializable_callback>* end_callbacks) override
    {
        if (events)
            events->clear();
        if (end_callbacks)
            end_callbacks->clear();
    }
    void statistic(usound::statistic& out) override { out = usound::statistic(); }

    void level_load() override { note("level_load"); }
    void level_unload() override { note("level_unload"); }
    void apply_language() override {}
    void level_load_active(u_archive&) override {}
    void level_save_active(u_archive&) override {}
    bool load_occlusion(const gtl::intrusive_ptr<vfs::ireader>&, portal_sink) override { return false; }
    void prefetch_sounds() override {}
    void listener_sector(u16 sector) override { m_sector = sector; }
    u16 listener_sector() const override { return m_sector; }
    void set_sector_id_cb(const usound::sector_lookup& lookup) override
    {
        sector_lookup = lookup;
        note("set_sector_id_cb");
    }

    bool virtual_direction(u16, const _vec3<float>&, _vec3<float>&) const override { return false; }
    float virtual_distance_precise(u16, u16, const _vec3<float>& from_point, const _vec3<float>& to_point, float,
                                   float, bool) override
    {
        return straight(from_point, to_point) + 0.001f;
    }
    float virtual_distance_approximate(u16, u16, const _vec3<float>& from_point, const _vec3<float>& to_point,
                                       float max_distance, float, bool) override
    {
        const float distance = straight(from_point, to_point);
        return distance < max_distance ? distance : max_distance;
    }
    bool portal_throughput(const str_shared&, float, float, bool) override { return false; }
    void reset_portal_throughput() override {}

    void direct_volume(u32, float) override {}
    void blend_volume(u32, float, float) override {}
    void logical_freq(float scale) override { m_frequency.store(scale, std::memory_order_relaxed); }
    float user_master_volume() const override { return 1; }
    float user_music_volume() const override { return 1; }
    void video_playing(bool) override {}
    void music_mute(bool, bool) override {}
    str_shared background_music() const override { return str_shared(); }
    void background_music(const str_shared&, float, float, float) override {}
    void background_music_reset() override {}
    void unload_dynamic() override { note("unload_dynamic"); }
    void on_level_start() override {}
    void on_map_end() override { note("on_map_end"); }
    void set_music_scheme(const str_shared&) override {}
    void play_music_theme(const str_shared&) override {}
    void stop_music(u32) override {}
    float logical_freq() const override { return m_frequency.load(std::memory_order_relaxed); }

    void load(u_archive&, u_archive*) override {}
    void update(const _vec3<float>&, const _vec3<float>&, const _vec3<float>&) override {}
    void update_hdr(float) override {}
    bool pick_outdoor(const _vec3<float>&) const override { return false; }

    // What the level's static load handed over.
    usound::sector_lookup sector_lookup;

protected:
    static float straight(const _vec3<float>& a, const _vec3<float>& b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

private:
    void note(const char* call)
    {
        std::lock_guard<std::mutex> hold(m_calls_lock);
        calls.emplace_back(call);
    }

    std::mutex m_calls_lock;
    usound::configuration m_config{};
    u_vector<str_shared> m_languages;
    u16 m_sector = 0xFFFF;
    // Set by the engine's timing on whichever thread changes the slow motion.
    std::atomic<float> m_frequency{1};
};

} // namespace support
