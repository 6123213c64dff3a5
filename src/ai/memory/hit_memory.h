#pragma once
// hit_memory_manager: what a brain remembers of the hits it took. Each hit
// writes a threat record (the threat memory grades the attacker) and, for
// an attacker that is a target and above a token amount, a hit object
// record, both into the squad's two hit lists with the member's bit.
// base_hit_memory_manager takes the lists from the squad's pool.
//
//   memory.hit()->on_hit(attacker, where, amount, type);          // 2 s
//   memory.hit()->on_hit(attacker, where, 0.01f, type, 3600000);  // an hour
//
// Threads: every member of a squad writes the same lists, from the threads
// that report hits and from the memory jobs; each list's records are read
// and written only under its spin lock (the object list's before the
// threat list's where both are held in turn). member_mask and the list
// pointers are written by construct, destroy and the memory's mask, while
// no job of the brain runs.

#include "ai/memory/memory_records.h"
#include "ai/memory/sense_lists.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;
class agent_manager_memory;

class hit_memory_manager : public sense_memory<memory_space::hit_object, 1000> {
public:
    // How long a hit is remembered by the first form of on_hit.
    static constexpr u32 valid_ms = 2000;
    // A hit of this amount or less writes the threat record only.
    static constexpr float token_amount = 0.001f;

    void construct(memory_manager* memory) override;
    void destroy() override;
    virtual list* create_hits() = 0;
    virtual void destroy_hits() = 0;
    virtual list* create_threats() = 0;
    virtual void destroy_threats() = 0;

    // A hit the body took, valid for valid_ms or for `duration` ms; the hit
    // type is not used.
    void on_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, float amount, u32 type);
    void on_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, float amount, u32 type,
                u32 duration);
    // One record of each list, valid until `valid_until` (its level time
    // never later than that). A slot is the record of the same attacker
    // (first time kept), else a free one, else the one of the oldest level
    // time.
    void update_threat(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, u32 valid_until);
    void update_hit(const gtl::weak_ptr<uobject>& who, const _vec3<float>& position, u32 valid_until);

    // The merge step of the memory's per-object query.
    void update_object(memory_space::memory_info& info, const gtl::weak_ptr<uobject>& obj, int only_valid) const
    {
        memory_space::merge_object(info, object_list, member_mask, obj, &memory_space::memory_object::hit, margin,
                                   only_valid);
    }
    // The threat's record known to this member, or null; the caller holds
    // the threat list's lock.
    const memory_space::hit_object* threat(const memory_space::object_data& data) const
    {
        return memory_space::find_threat(threat_list, member_mask, data);
    }
};

// The game side: the lists of the squad's pool (none without a squad).
class base_hit_memory_manager : public hit_memory_manager {
public:
    agent_manager_memory* pool = nullptr;

    list* create_hits() override;
    void destroy_hits() override {}
    list* create_threats() override;
    void destroy_threats() override {}
};
