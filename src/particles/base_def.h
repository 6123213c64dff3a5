#pragma once
// The root of the particle definitions read from the particles file
// (particle_manager.h): effects and modifiers (effect_base_def and its
// classes, effect_def.h) and systems (system_def.h). Each kind answers its
// own checked cast and null for the others.
//
// A definition is made and filled while the file loads, before any effect
// plays, and is read-only afterwards (but for a system's physics variant,
// system_def.h); instances and render models read it without locks.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "particles/action_list.h"

class u_archive;

namespace upapi {

struct effect_base_def;
struct effect_def;
struct modif_def;
struct system_def;

// The particles file, as the virtual file system names it.
inline constexpr char particles_file_name[] = "content\\particles\\particles.bin";

// A time of the file, stored in seconds, held in whole milliseconds
// (rounded down). NaN and negatives give 0 and times past the 32-bit range
// 0xFFFFFFFF, where a plain conversion would be undefined.
u32 seconds_to_ms(float seconds);
inline float ms_to_seconds(u32 ms) { return float(ms) / 1000.0f; }

struct base_def {
    explicit base_def(const str_shared& def_name) : name(def_name) {}
    base_def(const base_def&) = delete;
    base_def& operator=(const base_def&) = delete;

    virtual effect_base_def* dcast_effect_base() { return nullptr; }
    virtual effect_def* dcast_effect() { return nullptr; }
    virtual modif_def* dcast_modif() { return nullptr; }
    virtual system_def* dcast_system() { return nullptr; }
    virtual ~base_def() = default;
    // The kind's own fields.
    virtual void _save_def(u_archive& out) const = 0;
    virtual void _load_def(u_archive& in) = 0;
    // The whole record. _load answers false when the record ran past its
    // data (the archive failed, or an array inside it was damaged): the
    // caller drops the definition.
    virtual void _save(u_archive& out) const = 0;
    virtual bool _load(u_archive& in) = 0;

    const str_shared name;
};

// A definition with a packed action list.
struct effect_base_def : base_def {
    using base_def::base_def;
    ~effect_base_def() override;

    effect_base_def* dcast_effect_base() override { return this; }
    // The record's fields, then its actions.
    void _save(u_archive& out) const override;
    bool _load(u_archive& in) override;

    // Null until loaded; a later load frees the old list first.
    PActionBase* actions = nullptr;
    u32 actions_size = 0;
};

} // namespace upapi
