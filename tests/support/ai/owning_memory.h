#pragma once
// A memory that owns its sense lists, for tests of the memory hub and the
// visual memory without a squad: owning_visual_memory makes its two lists
// itself; owning_memory embeds the six sub-managers (the threat memory
// keeps its candidates while they are valid, the enemy memory takes every
// existing object, none better than another) and gives hearing and hits
// lists of their own too. Two
// owning_memory may share one set of lists (share_lists), as squad mates
// do.

#include "ai/memory/memory_manager.h"
#include "ai/memory/visual_memory.h"
#include "objects/base/uobject.h"

namespace memory_test {

class owning_visual_memory : public visual_memory_manager {
public:
    list* create_visibles() override { return shared_visibles ? shared_visibles : &own_visibles; }
    void destroy_visibles() override {}
    list* create_threats() override { return shared_threats ? shared_threats : &own_threats; }
    void destroy_threats() override {}
    void set_range(float range) override { parameters.range = range; }
    bool on_danger_vision(memory_space::visible_object&) override
    {
        ++danger_calls;
        return accept;
    }
    bool on_alert_vision(memory_space::visible_object&) override
    {
        ++alert_calls;
        return accept;
    }

    // The object's snapshot item as a probing ray pass leaves it: the main
    // channel sees it clearly (los, visible, probe visible).
    bool see_clearly(const uobject* object)
    {
        threading::scoped_lock hold(m_snapshot_lock);
        for (feel::vision::item& it : m_item_snapshot)
            if (it.object.get() == object) {
                it.set_bits(main_channel, feel::vision::los | feel::vision::visible | feel::vision::probe_visible);
                return true;
            }
        return false;
    }

    list own_visibles, own_threats;
    // Another memory's lists, taken at construct when set.
    list* shared_visibles = nullptr;
    list* shared_threats = nullptr;
    bool accept = true;
    u32 danger_calls = 0, alert_calls = 0;
};

// Hearing over the lists it was given before construct (kept by construct).
class owning_sound_memory : public sound_memory_manager {
public:
    list* create_sounds() override { return object_list; }
    void destroy_sounds() override {}
    list* create_threats() override { return threat_list; }
    void destroy_threats() override {}
    void set_vs_params(u8, float, float, float, float) override {}
};

class owning_hit_memory : public hit_memory_manager {
public:
    list* create_hits() override { return object_list; }
    void destroy_hits() override {}
    list* create_threats() override { return threat_list; }
    void destroy_threats() override {}
};

// Threats count while valid, the earliest-seen first.
class valid_threats : public threat_memory_manager {
public:
    bool useful(const memory_space::object_data&, const memory_space::memory_info&) const override { return true; }
    float evaluate(const memory_space::object_data&, const memory_space::memory_info& info) const override
    {
        return float(info.first_time);
    }
    bool on_changing(const memory_space::object_data&, const memory_space::object_data&,
                     const memory_space::memory_info&, const memory_space::memory_info&) const override
    {
        return true;
    }
    bool should_remove(const memory_space::object_data&, u32 time, const memory_space::memory_info&) const override
    {
        return time < memory_now();
    }
};

// Every existing object is an enemy, none better than another.
class any_enemies : public enemy_memory_manager {
public:
    bool useful(const gtl::weak_ptr<uobject>& key, const memory_space::memory_info&) const override
    {
        return key.get() != nullptr;
    }
    float evaluate(const gtl::weak_ptr<uobject>&, const memory_space::memory_info&) const override { return 0; }
};

// Enemy and Threat: the enemy and threat memories it embeds.
template <class Enemy, class Threat>
class owning_memory_of : public memory_manager {
public:
    owning_memory_of()
    {
        sound.object_list = &sounds;
        sound.threat_list = &sound_threats;
        hit.object_list = &hits;
        hit.threat_list = &hit_threats;
    }
    ~owning_memory_of() override { destroy(); }

    memory_manager* construct(uobject* owner) override
    {
        memory_manager::construct(owner);
        visual.construct(this);
        sound.construct(this);
        hit.construct(this);
        enemy.construct(this);
        threat.construct(this);
        object.construct(this);
        return this;
    }
    void destroy() override
    {
        if (!attached())
            return;
        visual.destroy();
        enemy.destroy();
        threat.destroy();
        object.destroy();
        memory_manager::destroy();
    }
    // This memory's lists become `mate`'s (before construct).
    void share_lists(owning_memory_of& mate)
    {
        visual.shared_visibles = &mate.visual.own_visibles;
        visual.shared_threats = &mate.visual.own_threats;
        sound.object_list = &mate.sounds;
        sound.threat_list = &mate.sound_threats;
        hit.object_list = &mate.hits;
        hit.threat_list = &mate.hit_threats;
    }

    visual_memory_manager* create_visual_memory_manager(memory_manager*) override { return &visual; }
    sound_memory_manager* create_sound_memory_manager(memory_manager*) override { return &sound; }
    hit_memory_manager* create_hit_memory_manager(memory_manager*) override { return &hit; }
    enemy_memory_manager* create_enemy_memory_manager(memory_manager*) override { return &enemy; }
    threat_memory_manager* create_threat_memory_manager(memory_manager*) override { return &threat; }
    object_memory_manager* create_object_memory_manager(memory_manager*) override { return &object; }

    owning_visual_memory visual;
    owning_sound_memory sound;
    owning_hit_memory hit;
    Enemy enemy;
    Threat threat;
    object_memory_manager object;
    memory_space::objects<memory_space::sound_object> sounds, sound_threats;
    memory_space::objects<memory_space::hit_object> hits, hit_threats;
};

using owning_memory = owning_memory_of<any_enemies, valid_threats>;

} // namespace memory_test
