#pragma once
// sound_memory_manager: hearing, the engine side. A sound that reaches an
// NPC (its brain packs it into a sound_descr) is graded against the four
// thresholds in force (disturb, light alert, alert, danger), attributed to
// its source or, for a friendly source, to that source's killer, threat or
// enemy, and written into the squad's two hearing lists: a threat record
// (what worries the NPC) and a sound object record (what it heard), each
// with the NPC's member bit in its owner and squad masks and in the mask
// of the grade it was heard at. Whether heard or not, the NPC's object is
// told (uobject::on_sound_trigger) for the script triggers.
//
//   memory_space::objects<memory_space::sound_object>* list = ...;   // the squad's
//   sound.on_sound(descr, 0, name, 0);    // 1 when heard
//
// The game side (base_sound_memory_manager, memory_managers.h) gives the
// lists and switches the thresholds by mental state.
//
// Threads: on_sound runs on whichever thread delivers the sound (several
// members of one squad at once); every slot choice and write happens under
// the list's spin lock. on_alert_sound / on_danger_sound are told a copy
// of the record after the lock is released (the game side's threat memory
// looks the record up under that lock). threat() reads without the lock:
// its caller holds it; the copying form takes it. The
// thresholds are written by the brain's thread while no sound of the NPC
// is being delivered.

#include "ai/memory/memory_records.h"
#include "ai/memory/sense_lists.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

class sound_memory_manager : public sense_memory<memory_space::sound_object, 0> {
public:
    // The grades of a sound.
    enum eborder_type : u8 { none_border = 0, disturb_border, light_alert_border, alert_border, danger_border };

    // The sound event as the brain hands it over.
    struct sound_descr {
        initiator_info source;
        initiator_info source_enemy;
        initiator_info source_threat;
        initiator_info source_killer;
        u32 type = 0;
        float power = 0;
        u32 motion_time = 0;
        bool calm_state = false, alert_state = false, danger_state = false;
    };

    float disturb_threshold = 0.12f;
    float light_alert_threshold = 0.4f;
    float alert_threshold = 0.6f;
    float danger_threshold = 0.8f;

    void construct(memory_manager* memory) override;
    void destroy() override;

    // 1 when the power reached a threshold (a NaN power is never heard).
    // The last argument is not used.
    virtual int on_sound(const sound_descr& descr, int forced, const str_shared& name, int unused);

    virtual list* create_sounds() = 0;
    virtual void destroy_sounds() = 0;
    virtual list* create_threats() = 0;
    virtual void destroy_threats() = 0;
    // Told of each record written (a copy, the list's lock released).
    virtual bool on_alert_sound(const memory_space::sound_object& record) { return (void)record, false; }
    virtual bool on_danger_sound(const memory_space::sound_object& record) { return (void)record, false; }
    virtual void set_vs_params(u8 selector, float disturb, float light_alert, float alert, float danger) = 0;

    // The grade of a power for a sound type, by the thresholds in force.
    u8 grade(float power, u32 type) const;
    // One record of each list; `real` null for none.
    void update_threat(const gtl::weak_ptr<uobject>& who, const _vec3<float>* real, const _vec3<float>& feel,
                       u32 motion_time, u32 until, int add, u32 type, float power, const str_shared& name);
    void update_sound_object(const gtl::weak_ptr<uobject>& who, const _vec3<float>* real, const _vec3<float>& feel,
                             u32 motion_time, u32 until, int add, u32 type, float power, const str_shared& name,
                             int forced);

    // The merge step of the memory's per-object query.
    void update_object(memory_space::memory_info& info, const gtl::weak_ptr<uobject>& obj, int only_valid) const
    {
        memory_space::merge_object(info, object_list, member_mask, obj, &memory_space::memory_object::sound, margin,
                                   only_valid);
    }
    // The threat's record known to this member, or null; the caller holds
    // the threat list's lock.
    const memory_space::sound_object* threat(const memory_space::object_data& data) const
    {
        return memory_space::find_threat(threat_list, member_mask, data);
    }
    // The same, for a caller without the lock: it is taken for the search,
    // and the record is copied out (false when none).
    bool threat(const memory_space::object_data& data, memory_space::sound_object& out) const;

private:
    // The enemy path of a heard sound: record `b` as a threat and a sound,
    // with a ghost in the visual memory in the danger state.
    void hear_enemy(const sound_descr& descr, const initiator_info& b, u32 motion, bool danger, int forced,
                    const str_shared& name);
};

namespace memory_space {

// One sound record written: times, the object's data (masks cleared when
// it died since), the member's bits when `add`, the name and type, and
// the member's bit in the mask of `grade` only (in none for grade 0).
void fill(sound_object& record, const gtl::weak_ptr<uobject>& who, const _vec3<float>* real,
          const _vec3<float>& feel, u32 motion_time, u32 until, u32 mask, int add, u32 type, u8 grade,
          const str_shared& name, u32 now);

} // namespace memory_space
