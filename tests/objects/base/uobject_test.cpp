// The world object's data model, flags, defaults and queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "objects/base/ai_engine.h"
#include "animation/skeleton/ground_pos.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/compression.h"
#include "core/math/constants.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/iaction_hit.h"
#include "physics/world/hit_info.h"
#include "uRender/models/model.h"
#include "vEdiroz/engine/engine_fixture.h"
#include "vEdiroz/game/game_material.h"

namespace {

using plain = uobject_t<uobject, 1, 25>;
using plain_ptr = gtl::intrusive_ptr<plain>;

// An object whose death steps and aliveness a test can watch and set.
class watched : public uobject {
public:
    // Counts the call and then runs the base step, so a watched object still completes its death
    // as a plain one would.
    void die_end() override
    {
        ++die_ends;
        uobject::die_end();
    }
    // Returns the field, so a test can make an object dead by clearing alive, with no death run;
    // lin_vel and collision_hit_params are tested that way.
    bool is_alive() const override { return alive; }
    void update_use_flags() override { ++use_flag_updates; }
    // Keeps the kind and does not call the base, so the child's entry is not removed here.
    // removed_kind starts at -1, which therefore reads as "never called".
    void remove_child(uobject*, const parent_context& ctx) override { removed_kind = ctx.kind; }

    int die_ends = 0;
    int use_flag_updates = 0;
    int removed_kind = -1;
    bool alive = true;
};
using watched_object = uobject_t<watched, 1, 25>;

// An object that records its two death steps.
std::vector<const char*> traced_steps;
class traced : public uobject {
public:
    // The derived destructor body runs before the base ones, so "delete" is noted while the
    // uobject part is still whole. The order checked in the test is _destruct first, destructor
    // second.
    ~traced() override { traced_steps.push_back("delete"); }
    void _destruct() override
    {
        traced_steps.push_back("destruct");
        uobject::_destruct();
    }
};
using traced_object = uobject_t<traced, 1, 25>;

// Root bone 3 has material 7 and every other bone has 0xFFFF. Together with the materials library
// below, this gives one traceable chain: bone 3, material 7, factor 0.5.
class skeleton_double final : public uskeleton::skeleton {
public:
    u16 root_bone() const override { return 3; }
    u16 bone_material(u16 bone) const override { return bone == 3 ? 7 : 0xFFFF; }
};

// The skeleton flag makes control() return null without a change of model, so one object can be
// tested with and without bones.
class model_double final : public urender::model {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return skeleton ? &bones : nullptr; }
    bool skeleton = true;
    skeleton_double bones;
};

// Knows material 7 alone. For another index it returns false and leaves factor unwritten, so a
// caller must look at the result before it uses the factor.
class materials final : public game_material::library {
public:
    bool cl_dmg_factor(u16 index, float& factor) const override
    {
        if (index != 7)
            return false;
        factor = 0.5f;
        return true;
    }
};

// Writes the object's box directly, in the object's own space, so the box tests need no model or
// physics body. The fourth components are set to zero.
void set_box(uobject& object, _vec3<float> min, _vec3<float> max)
{
    object.bounding_box = {{min.x, min.y, min.z, 0}, {max.x, max.y, max.z, 0}};
}

TEST(uobject, a_new_object_starts_empty)
{
    plain_ptr object(new plain);
    EXPECT_EQ(object->id, 0);
    EXPECT_EQ(object->base_id, 0xFFFF);
    EXPECT_EQ(object->object_flags, 0u);
    EXPECT_EQ(object->query_flags(), 0);
    EXPECT_EQ(object->xform.i.x, 1.0f);
    EXPECT_EQ(object->xform.j.y, 1.0f);
    EXPECT_EQ(object->xform.k.z, 1.0f);
    EXPECT_EQ(object->xform.c.w, 1.0f);
    EXPECT_EQ(object->name(), str_shared::empty);
    EXPECT_FALSE(object->model);
    // FLT_MAX as the saved radius means that no movement record exists yet; lin_vel depends on
    // this mark, as the velocity test further down shows.
    EXPECT_EQ(object->saved_radius, FLT_MAX);
    EXPECT_EQ(object->render_word0, renderable::initial_word0);
}

// The renderer holds a world object through its render owner: the hold
// keeps it alive past its other holders, the hold's release is the last one
// and takes the object down in its two steps, and an object nobody counts
// (or one already dying) is never taken.
TEST(uobject, a_render_hold_keeps_the_object_and_its_last_release_destroys_it)
{
    // The trace is shared by the whole file, so steps left by an earlier object have to go before
    // the counts below mean anything.
    traced_steps.clear();
    // A raw pointer that adds no count: the 2 expected below is owner plus hold. It dangles once
    // the hold lets go, so nothing may read through it after that.
    traced_object* object = new traced_object;
    gtl::intrusive_ptr<uobject> owner(object);
    urender::owner_hold hold(object->dcast_render_owner());
    ASSERT_TRUE(hold);
    EXPECT_EQ(object->ref_count(), 2);
    // The object has several base classes, whose parts may lie at different addresses. Each
    // expected value is therefore cast to the base that the call returns.
    EXPECT_EQ(hold->owner_renderable(), static_cast<renderable*>(object));
    EXPECT_EQ(hold->owner_spatial(), static_cast<uspatial::entity*>(object));
    EXPECT_EQ(hold->dao_blink_distance(), 10.0f);

    owner.reset();
    EXPECT_TRUE(traced_steps.empty()) << "the hold keeps the object";
    // Holding null gives up the previous owner. The count goes from 1 to 0 here, so both death
    // steps run inside this call.
    hold.hold(nullptr);
    ASSERT_EQ(traced_steps.size(), 2u);
    EXPECT_STREQ(traced_steps[0], "destruct");
    EXPECT_STREQ(traced_steps[1], "delete");

    // A new object has a count of zero until its first intrusive_ptr takes it, which is the same
    // state as an object whose last holder has just left.
    plain* uncounted = new plain;
    urender::owner_hold none(uncounted->dcast_render_owner());
    EXPECT_FALSE(none) << "a count of zero is its last holder letting go";
    EXPECT_EQ(uncounted->ref_count(), 0);
    // The refused hold left the count at zero, so this pointer becomes the first and last holder
    // and deletes the object at the end of the scope.
    const plain_ptr cleanup(uncounted);
}

TEST(uobject, every_cast_is_null_but_the_object_and_its_render_part)
{
    plain_ptr object(new plain);
    uobject* base = object.get();
    EXPECT_EQ(base->dcast_uobject(), base);
    EXPECT_EQ(base->dcast_renderable(), static_cast<renderable*>(base));
    EXPECT_EQ(static_cast<renderable*>(base)->dcast_render_owner(), static_cast<urender::irender_owner*>(base));
    EXPECT_EQ(static_cast<spatial_entity*>(base)->dcast_uobject(), base);
    EXPECT_EQ(base->dcast_centity(), nullptr);
    EXPECT_EQ(base->dcast_cplayer(), nullptr);
    EXPECT_EQ(base->dcast_weapon_item(), nullptr);
    EXPECT_EQ(base->dcast_base_npc(), nullptr);
    EXPECT_EQ(base->dcast_breakable_advanced(), nullptr);
    EXPECT_EQ(base->dcast_isoft_entity(), nullptr);
}

TEST(uobject, update_flags_climbs_to_the_parent_and_keeps_its_fixed_bits)
{
    plain_ptr parent(new plain), child(new plain);
    // These bits belong to the object itself, and update_flags has to carry them over. The
    // remaining bits are worked out anew, so the parent's interest bit set below must disappear.
    const u16 fixed = query_flag::drawn | query_flag::fixed_sector | query_flag::render_job | query_flag::ghost |
                      query_flag::no_shadow | query_flag::ai_target | query_flag::sector_dirty;
    parent->type_flags = fixed | query_flag::interest;
    // The link is made by hand in both directions: the climb goes through child->parent, while the
    // parent gathers its bits from its children list.
    ASSERT_TRUE(parent->children.push_back(uobject::object_ref(child.get())));
    child->parent = parent.get();
    // One variable and one fixed bit: block_ai_los must go, since the parameters below do not ask
    // for it, and drawn must stay.
    child->type_flags = query_flag::block_ai_los | query_flag::drawn;
    uobject::static_params seen;
    seen.visible_for_ai = 1;
    child->params = &seen;

    child->update_flags();
    EXPECT_EQ(child->query_flags(), query_flag::drawn | query_flag::visible_for_ai)
        << "the variable bits follow the static parameters";
    EXPECT_EQ(parent->query_flags(), fixed | query_flag::visible_for_ai)
        << "the parent's variable bits come from its children, its fixed ones stay";
}

TEST(uobject, static_parameters_set_the_query_mask)
{
    uobject::static_params params;
    params.visible_for_ai = 1;
    params.collideable = 1;
    params.block_ai_los = 1;
    plain_ptr object(new plain);
    object->params = &params;
    object->on_load_static_data();
    EXPECT_EQ(object->query_flags(), query_flag::visible_for_ai | query_flag::collideable | query_flag::block_ai_los);
    EXPECT_TRUE(object->is_valid_for_ai(nullptr));
    // The argument is the one who asks: an object is no valid target for itself, though its
    // visible_for_ai bit is set.
    EXPECT_FALSE(object->is_valid_for_ai(object.get()));
    object->block_ai_los(0);
    EXPECT_FALSE(object->query_flags() & query_flag::block_ai_los);
}

TEST(uobject, collidable_sets_the_query_bit_only_with_a_collision_form)
{
    plain_ptr object(new plain);
    // This object has no model and so no collision form. The object flag records the request all
    // the same, while the query bit, which searches would match, stays clear.
    object->collidable(true);
    EXPECT_TRUE(object->object_flags & object_flag::collidable);
    EXPECT_FALSE(object->query_flags() & query_flag::collideable);
    object->collidable(false);
    EXPECT_FALSE(object->object_flags & object_flag::collidable);
}

TEST(uobject, a_plain_death_ends_at_once_and_updates_use_flags_down_the_tree)
{
    gtl::intrusive_ptr<watched_object> object(new watched_object), child(new watched_object);
    // The child's parent pointer is left unset, so the use flag update can reach it through the
    // children list and no other way.
    ASSERT_TRUE(object->children.push_back(uobject::object_ref(child.get())));
    EXPECT_TRUE(object->die(hit_info{}));
    EXPECT_EQ(object->die_ends, 1);
    EXPECT_EQ(object->use_flag_updates, 1);
    EXPECT_EQ(child->use_flag_updates, 1);
}

TEST(uobject, destroy_child_of_a_dead_entry_only_erases_it)
{
    gtl::intrusive_ptr<watched_object> object(new watched_object);
    {
        // The entry does not keep its object alive. When this block ends the object is gone, and
        // children[0] is left naming a dead one.
        plain_ptr gone(new plain);
        ASSERT_TRUE(object->children.push_back(uobject::object_ref(gone.get())));
    }
    plain_ptr living(new plain);
    ASSERT_TRUE(object->children.push_back(uobject::object_ref(living.get())));

    // Erasing the dead entry moves the living one from index 1 to index 0, which is why the second
    // call below passes children[0] again.
    object->destroy_child(&object->children[0]);
    ASSERT_EQ(object->children.size(), 1u);
    EXPECT_EQ(object->children[0].get(), living.get());
    EXPECT_EQ(object->removed_kind, -1);

    object->destroy_child(&object->children[0]);
    EXPECT_EQ(object->removed_kind, parent_context::kind_destroy);
}

TEST(uobject, explosion_casts_follow_the_radius)
{
    // The cases fit the whole part of the radius held between 1 and 3: 0.5 gives 0, raised to 1;
    // 2.9 gives 2; 3.0 gives 3; 50 is cut to 3.
    const struct {
        float half_extent;
        u32 casts;
    } cases[] = {{0.5f, 1}, {2.9f, 2}, {3.0f, 3}, {50.0f, 3}};
    for (const auto& c : cases) {
        plain_ptr object(new plain);
        object->model = new model_double;
        object->model->bounding_sphere.r = c.half_extent;
        EXPECT_EQ(object->explosion_casts(), c.casts) << c.half_extent;
    }
}

TEST(uobject, surface_xform_chooses_the_face_axis)
{
    plain_ptr object(new plain);
    object->xform.c = {5, 6, 7, 1};
    _matrix out;
    // Scaled half-extents (x 0.9) of (1, 1, 1.1) pick y, of (1, 1, 1.3) pick z.
    set_box(*object, {-1 / 0.9f, -1 / 0.9f, -1.1f / 0.9f}, {1 / 0.9f, 1 / 0.9f, 1.1f / 0.9f});
    object->surface_xform(out, v3f_max, 0);
    EXPECT_EQ(out.c.x, 5.0f) << "no point given: the object's own position";
    // The chosen axis has the scaled half-extent as its length: 1 / 0.9 * 0.9 = 1. A z side 1.1
    // times as long is not yet enough to take the choice from y.
    EXPECT_NEAR(out.j.y, 1.0f, 1e-5);

    set_box(*object, {-1 / 0.9f, -1 / 0.9f, -1.3f / 0.9f}, {1 / 0.9f, 1 / 0.9f, 1.3f / 0.9f});
    object->surface_xform(out, {1, 2, 3}, 0);
    EXPECT_NEAR(out.k.z, 1.3f, 1e-5);
    EXPECT_EQ(out.c.x, 1.0f) << "a given point replaces the position";
}

TEST(uobject, similar_pos_and_the_eye_positions_use_the_physics_box)
{
    plain_ptr object(new plain);
    set_box(*object, {-1, 0, -1}, {1, 2, 1});
    object->xform.c = {10, 0, 0, 1};
    // With a third argument of zero not even equal points count as similar. With 1, a distance of
    // 1.9 passes and 2.0, the box's width, fails, so the bound itself lies outside.
    EXPECT_FALSE(object->similar_pos({0, 0, 0}, {0, 0, 0}, 0.0f));
    EXPECT_TRUE(object->similar_pos({0, 0, 0}, {1.9f, 0, 0}, 1.0f));
    EXPECT_FALSE(object->similar_pos({0, 0, 0}, {2.0f, 0, 0}, 1.0f));
    _vector eye;
    // The eye sits at the object's x and at the top of its box: the position's y of 0 plus the
    // box's upper y of 2.
    object->eye_position_simple(eye);
    EXPECT_EQ(eye.x, 10.0f);
    EXPECT_EQ(eye.y, 2.0f);
    EXPECT_EQ(eye.w, 0.0f);
}

TEST(uobject, collision_hit_params_scale_by_the_bone_material)
{
    materials library;
    // The library is installed globally but lives on this test's stack, so the last line of the
    // test has to uninstall it.
    game_material::install(&library);
    gtl::intrusive_ptr<watched_object> object(new watched_object);
    gtl::intrusive_ptr<model_double> model(new model_double);
    object->model = model;

    float damage = 10, second = 4;
    // The missing bone is replaced by root bone 3, whose material 7 has the factor 0.5, so 10
    // becomes 5. The second value takes no part in the material scaling.
    object->collision_hit_params(0xFFFF, damage, second);
    EXPECT_EQ(damage, 5.0f) << "no bone: the root bone's material";
    EXPECT_EQ(second, 4.0f);

    model->skeleton = false;
    damage = 10;
    object->collision_hit_params(3, damage, second);
    EXPECT_EQ(damage, 10.0f) << "without a skeleton the damage stays";

    // A dead object takes nothing: both values become zero, even here where there is no skeleton
    // and a living object would have kept its damage.
    object->alive = false;
    object->collision_hit_params(3, damage, second);
    EXPECT_EQ(damage, 0.0f);
    EXPECT_EQ(second, 0.0f);
    game_material::install(nullptr);
}

using timed = engine_test::engine_fixture;

TEST_F(timed, a_plain_child_moves_with_its_parent_an_attached_one_by_its_own_record)
{
    gtl::intrusive_ptr<watched_object> parent(new watched_object);
    plain_ptr child(new plain);
    child->parent = parent.get();
    EXPECT_EQ(child->lin_vel().x, 0.0f) << "no record anywhere: at rest";

    const u32 now = network_interp_now();
    // Any radius other than FLT_MAX makes the record count. The velocity is then the way from the
    // saved centre to the present one over the time since: 10 m in 1000 ms gives 10.
    parent->saved_radius = 1;
    parent->saved_center = {-10, 0, 0};
    parent->saved_time = now - 1000;
    EXPECT_EQ(parent->lin_vel().x, 10.0f);
    EXPECT_EQ(child->lin_vel().x, 10.0f) << "a plain child takes its parent's velocity";

    // The bone id turns the plain child into an attached one, which looks at its own record first:
    // from y -4 to 0 in 2000 ms gives 2.
    child->att_bone_id = 2;
    child->saved_radius = 1;
    child->saved_center = {0, -4, 0};
    child->saved_time = now - 2000;
    EXPECT_EQ(child->lin_vel().y, 2.0f) << "an attached child has its own record";
    EXPECT_EQ(child->lin_vel().x, 0.0f);

    child->saved_radius = FLT_MAX;
    EXPECT_EQ(child->lin_vel().x, 10.0f) << "without a record: the living parent's velocity";
    // The child now has neither a record of its own nor a living parent to borrow from, so it
    // counts as at rest, although the parent's record is still there.
    parent->alive = false;
    EXPECT_EQ(child->lin_vel().x, 0.0f);
}

TEST(uobject, use_action_names_the_default_caption)
{
    plain_ptr object(new plain);
    str_shared action(""), caption("");
    object->use_action(nullptr, action, caption);
    EXPECT_EQ(action, str_shared::empty);
    EXPECT_STREQ(caption.c_str(), "default");
    // An action that already has a name comes back unchanged; the default is for a caller that
    // brings none.
    str_shared own("open");
    object->use_action(nullptr, own, caption);
    EXPECT_STREQ(own.c_str(), "open");
}

TEST(hit_info, a_new_record_names_no_bone_material_or_weapon)
{
    const hit_info h;
    // 0xFFFF is the "no bone" value used throughout: collision_hit_params answers it with the root
    // bone, and a scripted hit sends it for the object as a whole.
    EXPECT_EQ(h.bone, 0xFFFF);
    EXPECT_EQ(h.material, 0xFFFF);
    EXPECT_EQ(h.flags, 0);
    EXPECT_EQ(h.initiator.get(), nullptr);
}

} // namespace

namespace {

class hit_recorder : public uobject {
public:
    // Copies the record before halving its power. The caller's record is changed through the
    // reference, so a later hit shows whether it was given the same record or a fresh one.
    bool hit(hit_info& h) override
    {
        bones.push_back(h.bone);
        last = h;
        h.power *= 0.5f;
        return true;
    }
    std::vector<u16> bones;
    hit_info last;
};
using recorder = uobject_t<hit_recorder, 1, 25>;

// A skeleton with nothing but a name table, enough to turn the bone names of a scripted hit into
// ids: head is 4 and spine is 2.
class named_bones final : public uskeleton::skeleton {
public:
    named_bones()
    {
        model = new uskeleton::model_value;
        model->skeleton = new uskeleton::skeleton_value;
        // EXPECT and not ASSERT, because a fatal assertion contains a return statement that does
        // not compile in a constructor.
        EXPECT_TRUE(model->skeleton->bone_index.push_back({str_shared("head"), 4}));
        EXPECT_TRUE(model->skeleton->bone_index.push_back({str_shared("spine"), 2}));
        // The table has to be in the order of pred_sort_nb, which the order of the two insertions
        // does not guarantee.
        std::sort(model->skeleton->bone_index.begin(), model->skeleton->bone_index.end(), uskeleton::pred_sort_nb());
    }
};

class boned_model final : public urender::model {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &bones; }
    named_bones bones;
};

TEST(uobject, a_script_hit_is_filled_from_its_action)
{
    gtl::intrusive_ptr<recorder> target(new recorder);
    plain_ptr shooter(new plain);
    vs::iaction_hit action;
    action.amount = 8;
    action.initiator = shooter.get();
    action.hit_type = 3;
    action.flags = vs::iaction_hit::flag_no_hit_mark;
    hit_info h;
    // One flag that has to go and one that has to stay: the filled record keeps forced, loses
    // no_parent, and gains scripted and the action's no_hitmark.
    h.flags = hit_info::no_parent | hit_info::forced;
    target->apply_scripted_hit(h, &action);
    ASSERT_EQ(target->bones, std::vector<u16>{0xFFFF});
    const hit_info& sent = target->last;
    EXPECT_EQ(sent.power, 8.0f);
    // The action has a single amount set, and it fills both power and impulse.
    EXPECT_EQ(sent.impulse, 8.0f);
    EXPECT_EQ(sent.initiator.get(), shooter.get());
    EXPECT_EQ(sent.type, 3u);
    // The action gives no direction, so the hit gets straight up in its packed form, and the
    // second direction gets the same value.
    EXPECT_EQ(sent.direction, compression::compress::normal({0, 1, 0}));
    EXPECT_EQ(sent.second_direction, sent.direction);
    EXPECT_EQ(sent.flags, hit_info::forced | hit_info::scripted | hit_info::no_hitmark);
}

TEST(uobject, a_script_hit_on_bones_hits_each_with_the_same_record)
{
    gtl::intrusive_ptr<recorder> target(new recorder);
    target->model = new boned_model;
    vs::iaction_hit action;
    action.amount = 8;
    // Four items give three hits: the empty one is skipped, while nose, which the skeleton does
    // not know, still hits with 0xFFFF.
    action.bones = str_shared("head,,nose,spine");
    hit_info h;
    target->apply_scripted_hit(h, &action);
    EXPECT_EQ(target->bones, (std::vector<u16>{4, 0xFFFF, 2}));
    // The action's 8 is set once, before the first hit; each hit then halves it, so the three see
    // 8, 4 and 2.
    EXPECT_EQ(target->last.power, 2.0f) << "the record as the previous hit left it";

    // The recorder appends, so the earlier bones must go first. The record h is used again as it
    // is, and the call fills it anew.
    target->bones.clear();
    action.bones = str_shared(",");
    target->apply_scripted_hit(h, &action);
    EXPECT_EQ(target->bones, std::vector<u16>{0xFFFF}) << "no bone named: the object as a whole";
}

} // namespace

namespace {

// Hands out numbered handles and records what it is asked.
struct ai_server_double final : uai::engine_singleton {
    void option(const uai::option_ids&, const float&) override {}
    // The counter is raised before use, so the first set gets handle 1 and the second handle 2.
    iObstacleSet* create_os() override { return handle<iObstacleSet>(++made); }
    iShape* get_shape(u32 inner_type) override
    {
        shape_asked = inner_type;
        return handle<iShape>(100);
    }
    iAgent* place_agent(iMesh*, iShape* shape, const ground::pos&, uobject* owner) override
    {
        placed_shape = shape;
        placed_owner = owner;
        return handle<iAgent>(200);
    }
    void register_agent_create(iAgent* agent) override { registered = agent; }
    void register_os_destroy(iObstacleSet* set) override { released.push_back(reinterpret_cast<uintptr_t>(set)); }
    void register_agent_destroy(iAgent* agent) override { released.push_back(reinterpret_cast<uintptr_t>(agent)); }

    // Makes a made-up pointer that may be compared but never dereferenced. The factor 16 keeps the
    // handles distinct and aligned, and a number above zero never gives null.
    template <class T>
    static T* handle(uintptr_t n)
    {
        return reinterpret_cast<T*>(n * 16);
    }

    uintptr_t made = 0;
    u32 shape_asked = 0;
    iShape* placed_shape = nullptr;
    uobject* placed_owner = nullptr;
    iAgent* registered = nullptr;
    std::vector<uintptr_t> released;
};

TEST(uobject, agents_are_made_and_released_through_the_ai_server)
{
    ai_server_double server;
    // The server is reached through a global pointer and lives on this stack, so the pointer is
    // cleared at the end, after delete_agents has made its last calls through it.
    g_uai_server = &server;
    plain_ptr object(new plain);
    object->create_agents(nullptr, ground::pos{});
    EXPECT_EQ(server.shape_asked, 0xFFFFFFFFu) << "no shape type: the default shape";
    EXPECT_EQ(server.placed_shape, ai_server_double::handle<iShape>(100));
    EXPECT_EQ(server.placed_owner, object.get());
    EXPECT_EQ(server.registered, object->agent);
    // Two obstacle sets are made, in the order of their slots, so slot 1 holds the second handle.
    EXPECT_EQ(object->obstacles[1], ai_server_double::handle<iObstacleSet>(2));

    object->delete_agents();
    // The obstacle sets are released first, in slot order, and the agent last: handles 1, 2 and
    // 200, each times 16.
    EXPECT_EQ(server.released, (std::vector<uintptr_t>{16, 32, 200 * 16}));
    // The pointers are cleared once handed back, so the object keeps no handle that the server has
    // already been told to destroy.
    EXPECT_EQ(object->agent, nullptr);
    EXPECT_EQ(object->obstacles[0], nullptr);
    g_uai_server = nullptr;
}

} // namespace
