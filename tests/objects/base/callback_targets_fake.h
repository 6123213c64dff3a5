#pragma once
// Saveable call targets for tests: world objects and script blocks that
// count their calls, found again by entity id (objects) or block reference
// (blocks) through a fake g_callback_targets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vEdiroz/engine/serializable_callback.h"

namespace callback_test {

// Every call in order, as "<name>:<method>".
inline std::vector<std::string>& calls()
{
    static std::vector<std::string> seen;
    return seen;
}

struct toy {
    toy(const char* object_name, u16 entity_id) : name(object_name), entity(entity_id) {}

    void on_timer() { calls().push_back(std::string(name.c_str()) + ":on_timer"); }
    void on_other() { calls().push_back(std::string(name.c_str()) + ":on_other"); }

    serializable_callback timer() { return serializable_callback::bind<&toy::on_timer>(this, serializable_callback::mark_object); }

    str_shared name;
    u16 entity;
    // Not kept in saves.
    bool dynamic = false;
};

// Aligned, as every target must be: the marks live in the low bits.
struct alignas(4) block {
    explicit block(u16 block_index) : index(block_index) {}

    void on_end() { calls().push_back("block" + std::to_string(index) + ":on_end"); }

    serializable_callback end() { return serializable_callback::bind<&block::on_end>(this, serializable_callback::mark_block); }

    u16 index;
};

// "toy:on_timer", "toy:on_other" and "block:on_end" are registered; a
// method that is not stands for code that no longer exists.
struct unregistered {
    void on_gone() {}
};

inline void register_targets()
{
    static const bool done = [] {
        callback_registry& registry = serializable_calltarget_registry_instance();
        registry.append("toy:on_timer", serializable_callback::function_of<&toy::on_timer>(),
                        serializable_callback::kind_object);
        registry.append("toy:on_other", serializable_callback::function_of<&toy::on_other>(),
                        serializable_callback::kind_object);
        registry.append("block:on_end", serializable_callback::function_of<&block::on_end>(),
                        serializable_callback::kind_block);
        return true;
    }();
    (void)done;
}

// The world: objects by entity id, blocks by their index in entity 7's
// script "main". Installed while it lives.
class world final : public icallback_targets {
public:
    world()
    {
        register_targets();
        calls().clear();
        g_callback_targets = this;
    }
    ~world() { g_callback_targets = nullptr; }
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    void add(toy* object) { m_objects.push_back(object); }
    void add(block* item) { m_blocks.push_back(item); }
    void clear()
    {
        m_objects.clear();
        m_blocks.clear();
    }

    bool object_identity(const void* object, str_shared& name, u16& entity) override
    {
        const toy* found = static_cast<const toy*>(object);
        if (found->dynamic)
            return false;
        name = found->name;
        entity = found->entity;
        return true;
    }
    void* find_object(u16 entity) override
    {
        for (toy* each : m_objects)
            if (each->entity == entity)
                return each;
        return nullptr;
    }
    bool block_identity(const void* item, block_ref& ref) override
    {
        ref.entity = 7;
        ref.name = str_shared("main");
        ref.idx = 0;
        ref.block = static_cast<const block*>(item)->index;
        return true;
    }
    void* find_block(const block_ref& ref) override
    {
        if (ref.entity != 7 || ref.name != str_shared("main") || ref.idx != 0)
            return nullptr;
        for (block* each : m_blocks)
            if (each->index == ref.block)
                return each;
        return nullptr;
    }

private:
    std::vector<toy*> m_objects;
    std::vector<block*> m_blocks;
};

} // namespace callback_test
