#pragma once
// Test doubles of what world objects use of other subsystems: a skeleton
// control with named bones and locators, a render model that owns its
// control, a render server that makes such models by name, a counting
// spatial database; level doubles take their dialog mode from
// support/level_doubles.h.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/motion/motion.h"
#include "animation/skeleton/fx.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/math/constants.h"
#include "objects/base/ibrain_unit.h"
#include "physics/world/physics_world.h"
#include "support/level_doubles.h"
#include "uRender/front/server.h"
#include "uRender/models/model.h"

#include "animation_doubles.h"

namespace object_test {

// A motion described by its flags, frame count and speed. The motion set a
// test puts new_motion's result in owns it.
struct motion_spec {
    u16 flags;
    u32 frames;
    float speed;
};

inline uskeleton::motion* new_motion(const motion_spec& spec)
{
    uskeleton::motion* made = uskeleton::motion::create(0, 0);
    made->flags = spec.flags;
    made->frames = spec.frames;
    made->speed = spec.speed;
    return made;
}

// A skeleton whose bones come first, then its locators; attach points have
// the transforms a test sets (the identity otherwise).
class test_skeleton final : public uskeleton::skeleton {
public:
    test_skeleton(std::initializer_list<const char*> bones, std::initializer_list<const char*> locators = {})
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        uskeleton::skeleton_value& data = *model->skeleton;
        auto named = [](auto point, const char* name, u16 id) {
            point.name = str_shared(name);
            point.id = id;
            return point;
        };
        u16 id = 0;
        for (const char* name : bones) {
            EXPECT_TRUE(data.bones.push_back(named(uskeleton::bone_def{}, name, id)));
            EXPECT_TRUE(data.bone_index.push_back({str_shared(name), id++}));
        }
        for (const char* name : locators) {
            EXPECT_TRUE(data.locators.push_back(named(uskeleton::locator_def{}, name, id)));
            EXPECT_TRUE(data.locator_index.push_back({str_shared(name), id++}));
        }
        std::sort(data.bone_index.begin(), data.bone_index.end(), uskeleton::pred_sort_nb());
        std::sort(data.locator_index.begin(), data.locator_index.end(), uskeleton::pred_sort_nb());
    }

    bool need_update() const override { return needs_update; }
    bool mtrpc_restricted() const override { return game_thread_only; }
    void mt_update() override { ++mt_updates; }
    void serial_update(const char* reason) override { tags.emplace_back(reason); }
    bool attp_visible(u16 id) const override { return id != hidden_point; }
    matrix_43T attp_transform(u16 id, int) const override
    {
        const auto found = points.find(id);
        return found != points.end() ? found->second : m43f_identity;
    }
    // Points without a set transform hang on a locator never computed.
    bool attp_transform_nodeadlock(u16 id, matrix_43T& out) override { return transform_of(id, out); }
    bool attp_transform_nocalc(u16 id, matrix_43T& out) const override { return transform_of(id, out); }
    bool transform_of(u16 id, matrix_43T& out) const
    {
        const auto found = points.find(id);
        if (found == points.end())
            return false;
        out = found->second;
        return true;
    }
    animated_control* is_animated() override { return animated ? &player : nullptr; }
    scripted_control* is_scripted() override { return scripted ? &script : nullptr; }
    uskeleton::fx* is_fx() override { return fx ? fx_player : nullptr; }
    void create_animated(uskeleton::animated_callback* callback) override
    {
        animated = true;
        animated_for = callback;
    }
    void create_scripted(const as::block_data*) override { scripted = true; }
    bool fx_enabled() const override { return fx_allowed; }
    void create_fx() override { fx = true; }
    void clear() override
    {
        ++clears;
        animated = false;
        fx = false;
    }
    u16 root_bone() const override { return root; }
    void bone_visible(u16 bone, int visible, int) override { shown[bone] = visible != 0; }

    test_player player;
    test_scripted script;
    bool scripted = false;
    u16 root = 0;
    bool needs_update = false;
    bool game_thread_only = false;
    bool animated = false;
    bool fx = false;
    bool fx_allowed = false;
    uskeleton::fx default_fx;
    uskeleton::fx* fx_player = &default_fx;
    u16 hidden_point = 0xFFFF;
    uskeleton::animated_callback* animated_for = nullptr;
    std::map<u16, matrix_43T> points;
    // The last visibility each bone was given.
    std::map<u16, bool> shown;
    std::vector<std::string> tags;
    int mt_updates = 0;
    int clears = 0;
};

// A model that owns its control (null for a model without skeleton).
class test_model final : public urender::model {
public:
    explicit test_model(const char* name = "", std::unique_ptr<test_skeleton> control = nullptr, float radius = 0.5f)
        : m_name(name), m_control(std::move(control))
    {
        bounding_sphere = {{0, 0, 0}, radius};
        bounding_box = {{-radius, -radius, -radius, 0}, {radius, radius, radius, 0}};
    }

    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_control.get(); }
    test_skeleton* bones() { return m_control.get(); }
    void update_visy(const _matrix* xform) override
    {
        ++visy_updates;
        visy_with_xform = xform != nullptr;
    }
    void swap_control(urender::model* other) override
    {
        m_control = std::move(static_cast<test_model*>(other)->m_control);
    }

    int visy_updates = 0;
    bool visy_with_xform = false;

private:
    str_shared m_name;
    std::unique_ptr<test_skeleton> m_control;
};

using test_model_ptr = gtl::intrusive_ptr<test_model>;

// Makes skeletal models with one bone "root" for every name except
// "missing"; counts what it was asked.
class model_server final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name, const gtl::intrusive_ptr<vfs::ireader>&,
                                                    u32 flags) override
    {
        last_flags = flags;
        if (name == str_shared("missing"))
            return nullptr;
        auto control = std::make_unique<test_skeleton>(std::initializer_list<const char*>{"root"});
        for (const char* param : graph_params)
            EXPECT_TRUE(control->model->skeleton->params.push_back({str_shared(param)}));
        return new test_model(name.c_str(), std::move(control));
    }
    u16 get_sector_at_position(uspatial::collider&, const _vector&) override
    {
        ++sector_queries;
        return sector;
    }

    // The animation-graph parameters of the skeletons it makes.
    std::vector<const char*> graph_params;
    u32 last_flags = 0;
    u16 sector = 0xFFFF;
    int sector_queries = 0;
};

// The spatial database, counting what it is asked.
class counting_database final : public uSpatialDB {
public:
    void insert(uspatial::entity* entry) override
    {
        ++inserts;
        uSpatialDB::insert(entry);
    }
    void remove(uspatial::entity* entry, u8 delay) override
    {
        ++removes;
        uSpatialDB::remove(entry, delay);
    }
    void move(uspatial::entity* entry) override
    {
        ++moves;
        uSpatialDB::move(entry);
    }
    void commit() override
    {
        ++commits;
        uSpatialDB::commit();
    }

    int inserts = 0, removes = 0, moves = 0, commits = 0;
};

// What `write` puts into a fresh storage (by default sections in place), as
// an archive to read back; `storage` keeps the bytes alive while it is read.
template <class Write>
u_archive_ptr round_trip(gtl::intrusive_ptr<vfs::istorage>& storage, Write write, u8 options = 0x10)
{
    storage = new vfs::istorage;
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        write(*out);
    }
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
}

// The dialog mode of level doubles: nothing happens.
using support::quiet_dialog;

// A brain that does nothing; a test derives it and answers the parts it
// watches.
class stub_brain : public ibrain_unit {
public:
    base_brain_unit* base_brain() override { return nullptr; }
    void construct(uobject*, ground::holder*) override {}
    void destroy() override {}
    void on_frame(u32) override {}
    void commit_update_mem() override {}
    u32 uprise_priority_ai(u32) override { return 0; }
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
};

} // namespace object_test
