#include "level/camera_track_writer.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"

namespace vfx {

namespace {

constexpr float param_min = -32;
constexpr float param_max = 32;

u32 name_crc(const std::string& name) { return compression::crc32(name.data(), name.size()); }

void write_key(u_archive& out, const envelope_key_record& key)
{
    out.w_fp32(0, "value", "fp32", key.value);
    out.w_fp32(0, "time", "fp32", key.time);
    out.w_u8(0, "shape", "u8", key.shape);
    if (key.shape == 4)
        return;
    out.w_fp32_q16(0, "tension", "fp32_q16", key.tension, param_min, param_max);
    out.w_fp32_q16(0, "continuity", "fp32_q16", key.continuity, param_min, param_max);
    out.w_fp32_q16(0, "bias", "fp32_q16", key.bias, param_min, param_max);
    u16 q[4];
    for (u32 i = 0; i < 4; ++i)
        q[i] = envelope_param_q16(key.params[i]);
    out.w_u32(0, "qp_0", "u32", u32(q[0]) << 16 | q[1]);
    out.w_u32(0, "qp_1", "u32", u32(q[2]) << 16 | q[3]);
}

void write_envelope(u_archive& out, const envelope_record& envelope)
{
    out.w_u8(0, "b0", "u8", envelope.pre);
    out.w_u8(0, "b1", "u8", envelope.post);
    auto keys = out.w_array(0, "keys", "rec_%04d", u32(envelope.keys.size()));
    for (const envelope_key_record& key : envelope.keys)
        write_key(**keys->next(), key);
}

void write_track(u_archive& out, const camera_track_record& record)
{
    out.w_u8(0, "version", "u8", 1);
    out.w_str(0, "name", "stringz", str_shared(record.inner_name.c_str()));
    out.w_fp32(0, "time_start", "fp32", record.time_start);
    out.w_fp32(0, "time_end", "fp32", record.time_end);
    out.w_fp32(0, "FPS", "fp32", record.fps);
    {
        auto rows = out.w_array(0, "envelopes", "rec_%04d", u32(record.envelopes.size()));
        for (const envelope_record& envelope : record.envelopes)
            write_envelope(**rows->next(), envelope);
    }
    {
        auto rows = out.w_array(0, "tags", "rec_%04d", u32(record.tags.size()));
        for (const tag_record& tag : record.tags) {
            u_archive& row = **rows->next();
            row.w_str(0, "tag", "stringz", str_shared(tag.name.c_str()));
            row.w_fp32(0, "time", "fp32", tag.time);
            row.w_flags32(0, "flags", "flags32", tag.flags);
        }
    }
    out.w_u16(0, "flags", "u16", record.flags);
    {
        auto rows = out.w_array(0, "sounds", "rec_%04d", u32(record.sounds.size()));
        for (const sound_record& sound : record.sounds) {
            u_archive& row = **rows->next();
            write_envelope(row, sound.volume);
            row.w_bool8_bits(0, "flags0", "bool8", sound.flags0);
            row.w_str(0, "name", "stringz", str_shared(sound.name.c_str()));
            row.w_fp32(0, "wave_begin", "fp32", sound.wave_begin);
            row.w_fp32(0, "wave_length", "fp32", sound.wave_length);
            row.w_fp32(0, "time", "fp32", sound.time);
            row.w_fp32(0, "sound_end", "fp32", sound.sound_end);
            row.w_u8(0, "channel", "u8", sound.channel);
            row.w_u32(0, "sound_type", "u32", sound.sound_type);
        }
    }
    auto rows = out.w_array(0, "particles", "rec_%04d", u32(record.particles.size()));
    for (const particle_record& particle : record.particles) {
        u_archive& row = **rows->next();
        row.w_str(0, "name", "stringz", str_shared(particle.name.c_str()));
        row.w_fp32(0, "time", "fp32", particle.time);
        row.w_u8(0, "channel", "u8", particle.channel);
        row.w_u8(0, "deferred", "u8", particle.deferred);
        row.w_u8(0, "type", "u8", particle.type);
        row.w_u8(0, "wipe", "u8", particle.wipe);
        row.w_u8(0, "constr", "u8", particle.constr);
    }
}

// A channel moving through the keys, every key of one shape.
envelope_record channel(std::vector<std::pair<float, float>> keys, u8 shape = 0)
{
    envelope_record envelope;
    for (const auto& [frame, value] : keys)
        envelope.keys.push_back({value, frame, shape, 0, 0, 0, {0, 0, 0, 0}});
    return envelope;
}

} // namespace

u16 envelope_param_q16(float value)
{
    const float clamped = std::clamp(value, param_min, param_max);
    return u16(std::lround(double(clamped - param_min) * 65535.0 / double(param_max - param_min)));
}

bytes camera_track_archive(const camera_track_record& record, u8 options)
{
    bytes data = archive_bytes(
        options, [&](u_archive& out) { write_track(*out.do_w_section(0, "camera_track", "section"), record); });
    if (record.cut_archive_to != 0 && record.cut_archive_to < data.size())
        data.resize(record.cut_archive_to);
    return data;
}

bytes anims_file(const std::vector<camera_track_record>& tracks, u8 options, u32 version, bool in_given_order)
{
    std::vector<const camera_track_record*> order;
    for (const camera_track_record& track : tracks)
        order.push_back(&track);
    if (!in_given_order)
        std::stable_sort(order.begin(), order.end(), [](const camera_track_record* a, const camera_track_record* b) {
        return name_crc(a->name) < name_crc(b->name);
    });
    bytes out;
    put_le32(out, version);
    put_le32(out, u32(order.size()));
    for (u32 i = 0; i < order.size(); ++i) {
        bytes payload;
        put_stringz(payload, order[i]->name);
        const bytes archive = camera_track_archive(*order[i], options);
        payload.insert(payload.end(), archive.begin(), archive.end());
        put_le32(out, i);
        put_le32(out, u32(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

namespace {

// A relative nod of the view's pitch over `frames` (30 a second), its top
// `pitch` radians at the middle; a pitch of 0 is a still track.
camera_track_record device_nod(const char* name, const char* inner, float frames, float pitch)
{
    camera_track_record nod;
    nod.name = name;
    nod.inner_name = inner;
    nod.time_start = 0;
    nod.time_end = frames;
    nod.flags = 0x8;
    nod.envelopes.resize(38);
    nod.envelopes[3] = channel({{0, 0}, {frames / 2, pitch}, {frames, 0}});
    return nod;
}

std::vector<camera_track_record> demo_device_tracks()
{
    return {device_nod(demo_device_dress_track, "device_dress", 15, 0.03f),
            device_nod(demo_device_idle_track, "device_idle", 30, 0),
            device_nod(demo_device_remove_track, "device_remove", 12, -0.02f),
            device_nod(demo_gasmask_take_off_track, "gasmask_take_off", 20, 0.05f),
            device_nod(demo_gasmask_blink_track, "gasmask_blink", 9, 0.01f)};
}

} // namespace

std::vector<camera_track_record> demo_camera_tracks()
{
    // The benchmark flies along the row of crates in ten seconds, turning
    // to look back at the end; 30 frames a second.
    camera_track_record benchmark;
    benchmark.name = "levels_tracks\\000_benchmark";
    benchmark.inner_name = "000_benchmark";
    benchmark.time_start = 0;
    benchmark.time_end = 300;
    benchmark.envelopes.resize(38);
    benchmark.envelopes[1] = channel({{0, 1.6f}, {150, 2.2f}, {300, 1.6f}});
    benchmark.envelopes[2] = channel({{0, -2}, {150, 4}, {300, 8}});
    benchmark.envelopes[4] = channel({{0, 0}, {240, 0}, {300, 3.1415927f}});
    benchmark.envelopes[9] = channel({{0, -0.2f}, {300, -0.2f}}, 3);
    benchmark.tags = {{"benchmark_half", 5, 0}};
    // The level's start: a short slow look round from the player's eye,
    // relative to the view, its colour warming up.
    camera_track_record start;
    start.name = "levels_tracks\\000_start";
    start.inner_name = "000_start";
    start.time_start = 0;
    start.time_end = 90;
    start.flags = 0x8;
    start.envelopes.resize(38);
    start.envelopes[4] = channel({{0, -0.4f}, {45, 0.4f}, {90, 0}});
    start.envelopes[15] = channel({{0, 1.1f}, {90, 1}}, 3);
    start.envelopes[17] = channel({{0, 0.9f}, {90, 1}}, 3);
    // The tag comes early: the demo run quits three seconds after the load.
    start.tags = {{"level_start_look", 0.2f, 0}};
    // The HUD's hit shake (variant 0 of "levels_tracks\\demo_hit"): a
    // third of a second's jolt of the view's roll and pitch, relative.
    camera_track_record hit;
    hit.name = "levels_tracks\\demo_hit_0";
    hit.inner_name = "demo_hit_0";
    hit.time_start = 0;
    hit.time_end = 10;
    hit.flags = 0x8;
    hit.envelopes.resize(38);
    hit.envelopes[3] = channel({{0, 0}, {3, 0.06f}, {10, 0}});
    hit.envelopes[5] = channel({{0, 0}, {2, -0.05f}, {10, 0}});
    // The arms' time motion "arms_time_in" (12 frames) nods the view a
    // little as the wrist comes up: the track a hud item plays with its
    // "_time_" sequence, relative.
    camera_track_record arms_time;
    arms_time.name = "weapons\\arms_time_in";
    arms_time.inner_name = "arms_time_in";
    arms_time.time_start = 0;
    arms_time.time_end = 12;
    arms_time.flags = 0x8;
    arms_time.envelopes.resize(38);
    arms_time.envelopes[3] = channel({{0, 0}, {6, 0.02f}, {12, 0}});
    // A blast's shake: a second of the view's pitch and roll dying away,
    // relative; the blast weighs it by the viewer's distance.
    camera_track_record blast;
    blast.name = demo_blast_track;
    blast.inner_name = "demo_blast";
    blast.time_start = 0;
    blast.time_end = 30;
    blast.flags = 0x8;
    blast.envelopes.resize(38);
    blast.envelopes[3] = channel({{0, 0}, {2, 0.05f}, {5, -0.04f}, {9, 0.02f}, {30, 0}});
    blast.envelopes[5] = channel({{0, 0}, {3, -0.03f}, {7, 0.02f}, {30, 0}});
    // The trade screen's track: a still view, relative and looped, held
    // while a trader's screen is open and stopped when it closes.
    camera_track_record trade = device_nod(demo_trade_look_track, "demo_trade_look", 30, 0);
    trade.flags = 0x8 | 0x4;
    std::vector<camera_track_record> tracks = {benchmark, start, hit, arms_time, blast, trade};
    for (camera_track_record& device : demo_device_tracks())
        tracks.push_back(std::move(device));
    return tracks;
}

} // namespace vfx
