#pragma once
// What a model load is told, and the presets an object may choose.
//
// load_params is filled by the caller of the renderer's model_create and
// passed down through every nested load: the name the model was asked for,
// the object's preset link, the screen-size factor, the flags (1 share
// through the mesh server's caches, 2 hand back an instance rather than the
// cached template, 4 read again and replace the cached entry, 8 level
// geometry; the skeleton manager reads 1 and 4 the same way), and what the
// mesh server writes back (the file's format version and the outcome).
//
// A model file's presets (chunk 32) become a model_presets: named presets
// and modificators, each a list of material substitutions (material key,
// texture list, shader) and two further names, the hit-factor preset and
// the voice of skeletal models. An object picks one preset and one
// modificator by name through its tpreset_link; the modificator's
// replacements win over the preset's.
//
// Threads: filled and read on the loading thread; model_presets are counted
// atomically and shared read-only once built.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace uskeleton {
struct control_params;
}

namespace urender {

class model;

struct tpreset {
    struct item {
        str_shared material;  // the material key to match (lower case)
        str_shared texture;   // replacement texture list; empty keeps the model's
        str_shared shader;    // replacement shader; empty keeps the model's
    };

    str_shared name;
    // Read by the skeleton manager: the preset's hit-factor preset and voice
    // (empty: the model's own).
    str_shared hit_preset;
    str_shared voice;
    u_vector<item> items;
    u32 flags = 0;  // bit 0: a modificator
};

class model_presets : public gtl::intrusive_base {
public:
    str_shared name;
    u_vector<tpreset> presets;
    u_vector<tpreset> modificators;
};

using presets_ptr = gtl::intrusive_ptr<model_presets>;

// The preset choice of one object.
struct tpreset_link {
    str_shared preset_name;
    str_shared modificator_name;
    const tpreset* preset = nullptr;
    const tpreset* modificator = nullptr;
    presets_ptr presets;
    const model* owner = nullptr;

    // Binds the link to `owner` and, when `with` is given, to those presets;
    // then looks the two names up (the first entry of a name wins) and logs
    // each name it cannot find.
    void assign(const model* owner, const presets_ptr& with);
    // Replaces `texture` and `shader` by the chosen preset's, then the
    // modificator's, item for `key` (interned strings compare by identity);
    // empty replacements keep what is there.
    void subst_material(const str_shared& key, str_shared& texture, str_shared& shader) const;
};

struct load_params {
    static constexpr u32 share = 1;
    static constexpr u32 instance = 2;
    static constexpr u32 reload = 4;
    static constexpr u32 level = 8;

    str_shared name;
    tpreset_link* link = nullptr;
    float vis_scale = 1.0f;
    u32 flags = share;
    u32 no_mesh = 0;
    u32 version = 0;
    // 1 loaded from the file, 2 taken from the model cache.
    u32 result = 0;
};

// What the skeleton manager is told of a skeletal model's load: the flags,
// and the hit-factor preset and voice of the chosen preset, then of the
// modificator, where they name one (the modificator's win).
uskeleton::control_params control_params_of(const load_params& params);

} // namespace urender
