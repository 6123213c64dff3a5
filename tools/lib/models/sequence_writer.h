#pragma once
// Sequence descriptions and the tagged values of animation, written field
// by field:
//
// - sequence_archive: a model's sequence file, the config.bin entry
//   "content\scripts\<model>_skeleton_sequence_value.bin" (sequence_chunk_id):
//   "anim_seqs" (one record per sequence: name, action, rates, flags,
//   bone partition, parameters with their keys and the grid of motions)
//   and "anim_graph" (edges between sequence names);
// - description_state: the save-game part of a description ("_sequences",
//   "_graph", "_max_param_cnt");
// - variant_record: one uskeleton::variant in its saved form, and
//   every_variant_kind, a value of every kind.
//
//   vfx::sequence_set file;
//   file.sequences.push_back(vfx::sequence("walk", {"walk"}));
//   config.chunk(vfx::sequence_chunk_id("demo_body"), vfx::sequence_archive(file));
//
// Damaged forms come from the same records: counts, key indices and names
// are written as given.

#include <string>
#include <vector>

#include "animation/skeleton/variant.h"
#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

struct sequence_param {
    std::string name;
    std::vector<float> keys;
};

struct sequence_record {
    std::string name;
    std::string action;
    float action_weight = 0.1f;
    // 0 stands for instant.
    float accrue = 0;
    float falloff = 0;
    float speed = 1;
    bool looped = false;
    bool autoplay = false;
    std::string bonepart = "default";
    std::vector<sequence_param> params;
    // The grid, the first parameter varying fastest; one name without
    // parameters. An empty name is a point without a motion.
    std::vector<std::string> motions;
    // When not empty, the key indices of each "motions" record (one row
    // per record, one index per parameter) instead of the grid's own.
    std::vector<std::vector<u32>> key_rows;
};

struct sequence_edge {
    std::string src;
    std::string dst;
    float overlap = 0;
};

struct sequence_set {
    std::vector<sequence_record> sequences;
    std::vector<sequence_edge> graph;
};

// A sequence of one motion with instant rates.
sequence_record sequence(const std::string& name, const std::vector<std::string>& motions);

u32 sequence_chunk_id(const std::string& model);
// The file's bytes: a root archive of `options` (archive_def::debug_info
// gives the tagged form).
bytes sequence_archive(const sequence_set& file, u8 options = 0);

// The demo body's sequences: "idle" and "walk" (looped, fading over a
// fifth of a second), "move" (a grid over "speed": idle at 0, walk at 5) and
// "wave" (walk on the partition "upper", not looped, the action "greet");
// the graph idle > walk > idle and walk > wave.
sequence_set demo_body_sequences();

// The description's save-game part.
struct description_state {
    struct sequence_state {
        float accrue = 0;
        float falloff = 0;
        bool looped = false;
        bool ready = true;
        bool delta = false;
    };
    std::vector<sequence_state> sequences;
    // CRC-32 of the names is written, as the engine does.
    std::vector<sequence_edge> graph;
    u32 max_param_cnt = 0;
    // When set, written as the "_graph" count instead of the edge count.
    s64 graph_count = -1;
};
void write_description_state(u_archive& out, const description_state& state);

// The sequence player's save-game part: a direct player without motions,
// the description's part, the age of the last update, then the blends.
struct player_blend_state {
    u8 state = 0;
    // Written as the CRC-32 of the name.
    std::string sequence;
    u32 channel = 0;
    u16 part_id = 0xFFFF;
    float amount = 0, progress = 0, accrue = 5, falloff = 5, speed = 1, weight = 1;
    float callback_offset = 1;
    // Per slot: whether it had a motion, its part and channel.
    struct slot {
        bool has_blend = false;
        u16 part_id = 0;
        u32 channel = 0;
    };
    std::vector<slot> slots;
    std::vector<std::pair<bool, float>> param_values;
    u8 flags = 0;
};
struct player_state {
    description_state description;
    u32 last_time_age = 0xFFFFFFFFu;
    std::vector<player_blend_state> blends;
    // When set, written as the "_seq_blends" count instead.
    s64 blend_count = -1;
};
bytes sequence_player_state(const player_state& state, u8 options = 0);
// The part after the description's: the age of the last update and the
// blends.
void write_player_blends(u_archive& out, const player_state& state);

// One value's saved form in a root archive of `options`.
bytes variant_record(const uskeleton::variant& value, u8 options = 0);
// One value of every kind 0 to 13; references (entity, cover) empty, the
// callback empty.
std::vector<uskeleton::variant> every_variant_kind();

} // namespace vfx
