// Level-only kinds: script-holding objects, AI points and interests. Their
// level data, their single update and the choices they answer.

#include <gtest/gtest.h>

#include <optional>

#include "core/archive/archive_fixtures.h"
#include "core/math/urandom.h"
#include "effect_doubles.h"
#include "level/entity_list_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/scheduler/entity_scheduler.h"
#include "physics_doubles.h"
#include "physics/shells/physics_shell.h"
#include "level/script_writer.h"
#include "objects/base/parent_context.h"
#include "objects/kinds/entity_as.h"
#include "objects/kinds/patrol_point.h"
#include "objects/kinds/ragdoll.h"
#include "objects/kinds/uobject_aipoint.h"
#include "objects/kinds/uobject_interest.h"
#include "objects/kinds/uobject_vs.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/uobject_t.h"
#include "objects/vs/vs_core.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"

namespace waypoint_test {

using script_object = uobject_t<uobject_vs, 1, 25>;
using script_ref_object = uobject_t<uobject_vs_ref, 1, 25>;
using ai_point = uobject_t<uobject_aipoint, 1, 25>;
using patrol = uobject_t<patrol_point, 0, 25>;
using interest_object = uobject_t<uobject_interest, 1, 25>;

// A point whose life a test switches.
class mortal : public uobject {
public:
    bool is_alive() const override { return alive; }
    bool alive = true;
};
using mortal_point = uobject_t<mortal, 1, 25>;

// Base for the tests of these kinds. Objects are made directly with a chosen id and are not
// registered, so a link to one of them has just the pointer and the id to go by.
class level_kinds : public effect_test::effect_fixture {
protected:
    void TearDown() override
    {
        // The scheduler is global. Objects that a test registered have to leave it here, or the
        // next test would start with them still listed.
        g_entity_scheduler.destroy();
        effect_fixture::TearDown();
    }

    template <class T>
    gtl::intrusive_ptr<T> make(u16 id)
    {
        gtl::intrusive_ptr<T> object(new T);
        object->id = id;
        return object;
    }
    gtl::intrusive_ptr<mortal_point> point(u16 id) { return make<mortal_point>(id); }

    // Saves `object` and loads the data into a fresh object of its kind.
    template <class T>
    gtl::intrusive_ptr<T> reload(T& object, u16 version = 30)
    {
        // Saving runs on the object itself and not on a copy, so a save that changes its object
        // leaves the change visible to the caller. The copy gets the next id to keep the two
        // apart.
        u_archive_ptr in = round_trip([&](u_archive& out) { object.save_dynamic(out); });
        gtl::intrusive_ptr<T> copy = make<T>(u16(object.id + 1));
        copy->load_dynamic(*in, version);
        return copy;
    }
};

// ---- script-holding objects -------------------------------------------------------

TEST_F(level_kinds, script_objects_read_an_inline_graph_only_from_old_spawn_data_and_are_never_seen)
{
    // The graph is written under the same version condition that the check below uses. Where it is
    // absent, the loader must go straight on to whatever follows the object's fields.
    for (const u16 version : {u16(6), u16(7)}) {
        SCOPED_TRACE(version);
        gtl::intrusive_ptr<script_object> writer = make<script_object>(400);
        writer->name(str_shared("gate_logic"));
        u_archive_ptr in = round_trip([&](u_archive& out) {
            // The qualified call writes the common object fields alone and passes by the override
            // of the script kind. The test then lays out the rest by hand.
            writer->uobject::save_dynamic(out);
            if (version <= uobject_vs::last_inline_graph_version)
                vfx::write_script_graph(out, vfx::script_graph{});
            // A marker right behind the data. If the loader reads a byte too many or too few, this
            // value comes back wrong.
            out.w_u16(0, "after", "u16", 0xBEEF);
        });
        gtl::intrusive_ptr<script_object> loaded = make<script_object>(401);
        // Both flags are set first, so finding them clear after the load shows that loading
        // removed them.
        loaded->object_flags |= object_flag::visible | object_flag::collidable;
        loaded->load_dynamic(*in, version);

        vs::core* graph = loaded->vs_vs();
        EXPECT_EQ(graph != nullptr, version <= uobject_vs::last_inline_graph_version);
        if (graph) {
            EXPECT_EQ(graph->owner(), loaded.get());
        }
        // The graph consumed exactly its own data.
        EXPECT_EQ(in->r_u16(0, "after"), 0xBEEF);
        EXPECT_FALSE(loaded->object_flags & (object_flag::visible | object_flag::collidable));
        // The graph points back to its owner, so it is released while the object still exists.
        loaded->clear_vs_vs();
    }
}

// The object without a parent leaves the scheduler in its first update, and vs_relink() registers
// it again. The one with a living parent behaves the other way round: its update keeps it
// registered, and vs_relink() does not bring it back while the parent lives.
TEST_F(level_kinds, script_objects_leave_the_scheduler_after_one_update_and_come_back_on_relink)
{
    gtl::intrusive_ptr<script_object> loose = make<script_object>(410);
    gtl::intrusive_ptr<script_object> held = make<script_object>(411);
    gtl::intrusive_ptr<mortal_point> owner = point(412);
    held->set_parent(owner.get(), parent_context{});
    held->att_bone_id = 0;
    for (script_object* each : {loose.get(), held.get()})
        g_entity_scheduler.register_(uobject::object_ref(each));

    loose->update_state(16);
    held->update_state(16);
    EXPECT_FALSE(loose->sched_registered.load());
    EXPECT_EQ(loose->still_count(), 7u);
    EXPECT_TRUE(held->sched_registered.load());

    // The update left `held` registered. It is taken out by hand here, otherwise the check after
    // vs_relink() could not tell whether the call had registered it.
    g_entity_scheduler.unregister_(uobject::object_ref(held.get()));
    loose->vs_relink();
    held->vs_relink();
    EXPECT_TRUE(loose->sched_registered.load());
    EXPECT_FALSE(held->sched_registered.load());

    // A dead parent holds nothing back.
    owner->alive = false;
    held->vs_relink();
    EXPECT_TRUE(held->sched_registered.load());
}

// Stands in for the loader of shared scripts. It accepts one name and leaves the graph untouched,
// so the tests see just the effect of its answer on the reference.
bool loads_only_known_scripts(vs::core&, const char* name)
{
    // Turned into a string first, because comparing two char pointers would compare addresses.
    return std::string(name) == "shared_doors";
}

// With a graph, the loader is asked, and a name it refuses is cleared: "missing" becomes empty.
// Without a graph nothing is loaded, so "missing" is kept as read. An empty name stays empty in
// either case.
TEST_F(level_kinds, a_script_reference_is_kept_only_when_its_script_loads_into_the_graph)
{
    // The loader is a static member shared by all graphs, so the previous one is put back at the
    // end.
    const vs::core::loader previous = vs::core::ref_loader;
    vs::core::ref_loader = loads_only_known_scripts;
    vs::core graph(nullptr);
    const struct {
        const char* name;
        bool with_graph;
        const char* kept;
    } cases[] = {
        {"shared_doors", true, "shared_doors"},
        {"missing", true, ""},
        {"missing", false, "missing"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.with_graph);
        gtl::intrusive_ptr<script_ref_object> writer = make<script_ref_object>(420);
        writer->reference = str_shared(c.name);
        u_archive_ptr in = round_trip([&](u_archive& out) { writer->save_script(out, graph); });
        gtl::intrusive_ptr<script_ref_object> loaded = make<script_ref_object>(421);
        loaded->load_script(*in, 7, c.with_graph ? &graph : nullptr);
        EXPECT_STREQ(loaded->reference.c_str(), c.kept);
        EXPECT_EQ(loaded->vs_vs(), nullptr);
    }
    vs::core::ref_loader = previous;
}

TEST_F(level_kinds, a_script_reference_travels_where_a_graph_would_in_its_spawn_data)
{
    const vs::core::loader previous = vs::core::ref_loader;
    vs::core::ref_loader = loads_only_known_scripts;
    for (const char* name : {"shared_doors", "missing"}) {
        SCOPED_TRACE(name);
        // Old spawn data: the name inline, after the object's fields.
        u_archive_ptr in = round_trip([&](u_archive& out) {
            // The kind of this temporary object does not matter, since the qualified call writes
            // the common fields alone. The reference name then follows in the place where a script
            // object would have its graph.
            make<script_object>(430)->uobject::save_dynamic(out);
            out.w_str(0, "reference", "stringz", str_shared(name));
            out.w_u16(0, "after", "u16", 0xBEEF);
        });
        gtl::intrusive_ptr<script_ref_object> old = make<script_ref_object>(431);
        old->load_dynamic(*in, 6);
        EXPECT_EQ(in->r_u16(0, "after"), 0xBEEF);
        EXPECT_EQ(old->reference, std::string(name) == "missing" ? str_shared() : str_shared(name));
        // This holds for "missing" too. The graph is there whether or not a script was loaded into
        // it; a refused name costs the object its reference, not its graph.
        ASSERT_NE(old->vs_graph, nullptr) << "the shared script loads into the object's graph";
        // The object owns a graph but does not hand it out here, so callers that want a reference
        // object's graph must look at vs_graph.
        EXPECT_EQ(old->vs_vs(), nullptr);

        // Current spawn data: the name in the object's graph record.
        old->reference = str_shared(name);
        gtl::intrusive_ptr<script_ref_object> copy = reload(*old);
        EXPECT_EQ(copy->reference, std::string(name) == "missing" ? str_shared() : str_shared(name));
        EXPECT_NE(copy->vs_graph, nullptr);
        old->clear_vs_vs();
        copy->clear_vs_vs();
    }
    vs::core::ref_loader = previous;
}

// ---- AI points --------------------------------------------------------------------------

TEST_F(level_kinds, ai_points_choose_live_links_by_weight_and_take_a_weight_of_zero_outright)
{
    gtl::intrusive_ptr<ai_point> from = make<ai_point>(500);
    gtl::intrusive_ptr<mortal_point> a = point(501), b = point(502), c = point(503);
    ASSERT_TRUE(from->add_link(a.get(), 1.0f));
    ASSERT_TRUE(from->add_link(b.get(), 3.0f));

    // The game's generator is global. Its state is put back at the end so that the draws here do
    // not shift the sequence for other tests.
    const urandom::simple saved = urandom::game;
    int second = 0;
    for (int i = 0; i < 10000; ++i)
        second += from->select_next().get() == b.get();
    EXPECT_NEAR(second / 10000.0, 0.75, 0.02);

    // Weight 0 wins even after an earlier link was chosen, without a draw.
    ASSERT_TRUE(from->add_link(c.get(), 0.0f));
    const u32 seed = urandom::game.seed;
    EXPECT_EQ(from->select_next().get(), c.get());
    // The whole call moves the generator by exactly one step, although three links are looked at.
    // The link of weight 0 is taken without a draw of its own.
    EXPECT_EQ(urandom::game.seed, urandom::simple::step(seed));

    // Dead links are skipped; with none alive the answer is empty.
    c->alive = false;
    a->alive = false;
    // Repeated because a single call proves little: if the dead link of weight 1 still took part,
    // `b` would come up three times in four, and 20 times in a row in about 0.3 % of runs.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(from->select_next().get(), b.get());
    b->alive = false;
    EXPECT_EQ(from->select_next().get(), nullptr);
    urandom::game = saved;
}

// A point has four links. Adding a point that is already linked changes the weight in its slot,
// even when the slots are full. A new point needs a free slot or one whose point has died.
TEST_F(level_kinds, ai_point_links_are_reweighted_reused_and_refused_when_full)
{
    gtl::intrusive_ptr<ai_point> from = make<ai_point>(510);
    gtl::intrusive_ptr<mortal_point> p[5] = {point(511), point(512), point(513), point(514), point(515)};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(from->add_link(p[i].get(), float(i + 1)));

    EXPECT_TRUE(from->add_link(p[2].get(), 9.0f));
    EXPECT_EQ(from->links[2].weight, 9.0f);
    EXPECT_FALSE(from->add_link(p[4].get(), 1.0f));
    EXPECT_FALSE(from->add_link({}, 1.0f));
    p[4]->alive = false;
    EXPECT_FALSE(from->add_link(p[4].get(), 1.0f));

    // The link of a dead point is the first one reused.
    p[4]->alive = true;
    // The second point dies while the list is full, so the new point takes over slot 1 with its
    // own id 515 and weight 5. The other slots keep their links.
    p[1]->alive = false;
    EXPECT_TRUE(from->add_link(p[4].get(), 5.0f));
    EXPECT_EQ(from->links[1].object.object_nolink().get(), p[4].get());
    EXPECT_EQ(from->links[1].object.id(), 515);
    EXPECT_EQ(from->links[1].weight, 5.0f);
}

// In memory a link works for a point without an id, as the second add_link shows. Level data can
// name a point by its id alone, so after loading that slot has no link. The slot itself and its
// weight of 1.5 stay, which keeps later slots in their places.
TEST_F(level_kinds, ai_point_level_data_keeps_ids_and_weights_and_drops_links_without_an_id)
{
    gtl::intrusive_ptr<ai_point> from = make<ai_point>(520);
    gtl::intrusive_ptr<mortal_point> linked = point(521), anonymous = point(uobject_link_base::no_id);
    ASSERT_TRUE(from->add_link(linked.get(), 2.5f));
    ASSERT_TRUE(from->add_link(anonymous.get(), 1.5f));

    gtl::intrusive_ptr<ai_point> copy = reload(*from);
    EXPECT_EQ(copy->links[0].object.id(), 521);
    // The test registers no point under 521. A stored id is enough for a link to be valid, whether
    // or not the object can be found yet.
    EXPECT_TRUE(copy->links[0].object.valid_link());
    EXPECT_EQ(copy->links[0].weight, 2.5f);
    EXPECT_EQ(copy->links[1].object.id(), uobject_link_base::no_id);
    EXPECT_FALSE(copy->links[1].object.valid_link());
    EXPECT_EQ(copy->links[1].weight, 1.5f);
    EXPECT_FALSE(copy->has_active_state());
    EXPECT_FALSE(copy->scale_allowed());
}

// ---- patrol points -----------------------------------------------------------------------

TEST_F(level_kinds, patrol_points_keep_their_waits_and_state_and_raise_a_short_maximum_only_in_memory)
{
    gtl::intrusive_ptr<patrol> from = make<patrol>(530);
    from->min_wait_time = 1500;
    from->max_wait_time = 700;
    from->state.movement_type = str_shared("run_slowly");
    from->state.body_state = str_shared("crouch");
    from->state.target = u_link(u16(531));
    from->state.flags = patrol_state::flag_exact_rotation;
    from->state.anim_state_approach_speed = 3.5f;

    // This call saves `from` itself, and that is where its maximum changes. The checks of `from`
    // below depend on the save having run.
    gtl::intrusive_ptr<patrol> copy = reload(*from);
    EXPECT_EQ(copy->min_wait_time, 1500u);
    EXPECT_EQ(copy->max_wait_time, 700u) << "the data holds the maximum as it was";
    EXPECT_EQ(from->max_wait_time, 1500u) << "the saved point waits at least its minimum";
    // The state holds names, and the codes are worked out from them: "run_slowly" gives 3 and
    // "crouch" gives 1.
    EXPECT_EQ(copy->state.movementtype(), 3);
    EXPECT_EQ(copy->state.bodystate(), 1);
    EXPECT_EQ(copy->state.target.id(), 531);
    EXPECT_EQ(copy->state.flags, patrol_state::flag_exact_rotation);
    EXPECT_EQ(copy->state.anim_state_approach_speed, 3.5f);
    EXPECT_TRUE(copy->waits());
    EXPECT_EQ(copy->dcast_patrol_point(), copy.get());
    EXPECT_EQ(make<ai_point>(532)->dcast_patrol_point(), nullptr);

    // The data of a plain AI point lacks the waits: defaults, one line.
    gtl::intrusive_ptr<ai_point> plain = make<ai_point>(533);
    u_archive_ptr in = round_trip([&](u_archive& out) { plain->save_dynamic(out); });
    gtl::intrusive_ptr<patrol> short_read = make<patrol>(534);
    // Capture starts before the load, which is when the line is written.
    support::log_capture log;
    short_read->load_dynamic(*in, 30);
    EXPECT_FALSE(short_read->waits());
    EXPECT_EQ(short_read->state.movementtype(), patrol_state::none);
    EXPECT_TRUE(log.has("damaged waits or state"));
}

// Codes for body and animation start at 0, those for movement at 1. A name that is not known gives
// 255, and so does an empty one. Case matters: "stand" gives 0 but "Stand" gives 255.
TEST_F(level_kinds, patrol_state_names_map_to_their_codes_and_unknown_ones_to_none)
{
    struct row {
        const char* body;
        const char* anim;
        const char* movement;
        u8 body_code, anim_code, movement_code;
    };
    const row rows[] = {
        {"stand", "free", "walk_slowly", 0, 0, 1},   {"crouch", "alert", "walk", 1, 1, 2},
        {"", "danger", "run_slowly", 255, 2, 3},     {"lie", "calm", "run", 255, 255, 4},
        {"Stand", "", "sprint", 255, 255, 5},        {"", "", "crawl", 255, 255, 255},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.movement);
        patrol_state state;
        state.body_state = str_shared(each.body);
        state.anim_state = str_shared(each.anim);
        state.movement_type = str_shared(each.movement);
        EXPECT_EQ(state.bodystate(), each.body_code);
        EXPECT_EQ(state.animstate(), each.anim_code);
        EXPECT_EQ(state.movementtype(), each.movement_code);
    }
}

// ---- interests ---------------------------------------------------------------------------

void write_interest(u_archive& out, u16 min, u16 max, float speed, float distance)
{
    out.w_u16(0, "min_importance", "u16", min);
    out.w_u16(0, "max_importance", "u16", max);
    out.w_u8(0, "interest_type", "u8", 4);
    out.w_u16(0, "duration", "u16", 1500);
    out.w_fp32(0, "speed", "fp32", speed);
    out.w_fp32(0, "distance", "fp32", distance);
}

TEST_F(level_kinds, interest_records_clamp_and_quantise_what_they_load)
{
    const struct {
        u16 min, max;
        float speed, distance;
        u16 want_min, want_max;
        u8 packed_speed;
        u16 packed_distance;
        bool marked;
    } cases[] = {
        {0, 0, 0.5f, 10.0f, 1, 2, 127, 32766, true},
        {5, 3, 1.5f, 25.0f, 5, 6, 255, 65532, true},
        {7, 7, 0.0f, 0.05f, 7, 8, 0, 161, false},
        {2, 40, 0.5f, 0.2f, 2, 40, 127, 652, true},
        // No room for min + 1 above 65,535: the minimum gives way.
        {65535, 65535, 0.5f, 1.0f, 65534, 65535, 127, 3274, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " " << c.max << " " << c.distance);
        gtl::intrusive_ptr<interest_object> writer = make<interest_object>(600);
        u_archive_ptr in = round_trip([&](u_archive& out) {
            writer->uobject::save_dynamic(out);
            write_interest(out, c.min, c.max, c.speed, c.distance);
        });
        gtl::intrusive_ptr<interest_object> loaded = make<interest_object>(601);
        loaded->load_dynamic(*in, 30);
        const interest_info& info = *loaded->interest();
        EXPECT_EQ(info.min_importance, c.want_min);
        EXPECT_EQ(info.max_importance, c.want_max);
        // The importance is drawn from the minimum up to, but not including, the maximum. That is
        // why the two must differ: with 7 and 8 the answer is 7, and with 7 and 7 there would be
        // nothing to draw.
        EXPECT_GE(info.importance, c.want_min);
        EXPECT_LT(info.importance, c.want_max);
        EXPECT_EQ(info.packed_speed, c.packed_speed);
        EXPECT_EQ(info.packed_distance, c.packed_distance);
        EXPECT_EQ((loaded->query_flags() & query_flag::interest) != 0, c.marked);
    }
}

TEST_F(level_kinds, interest_objects_save_the_record_but_not_the_drawn_importance)
{
    gtl::intrusive_ptr<interest_object> writer = make<interest_object>(610);
    u_archive_ptr in = round_trip([&](u_archive& out) {
        writer->uobject::save_dynamic(out);
        write_interest(out, 100, 200, 0.0f, 3.0f);
    });
    gtl::intrusive_ptr<interest_object> first = make<interest_object>(611);
    first->load_dynamic(*in, 30);
    // Zero lies outside the range 100 to 200. If it were saved, it would come back as 0; a value
    // of at least 100 after loading shows that it was drawn anew.
    first->info.importance = 0;

    gtl::intrusive_ptr<interest_object> second = reload(*first);
    EXPECT_EQ(second->info.min_importance, 100);
    EXPECT_EQ(second->info.max_importance, 200);
    EXPECT_EQ(second->info.interest_type, 4);
    EXPECT_EQ(second->info.duration, 1500);
    EXPECT_EQ(second->info.packed_speed, 0);
    // A packed speed of 0 reads back as 0.001 and not as zero, so code that uses the speed cannot
    // test it against 0 to find a resting interest.
    EXPECT_FLOAT_EQ(second->info.speed(), 0.001f);
    // The level data holds the distance as a float, so saving unpacks it and loading packs it
    // again. The packed value must come through unchanged, or it would drift with each save.
    EXPECT_EQ(second->info.packed_distance, first->info.packed_distance);
    EXPECT_GE(second->info.importance, 100);

    g_entity_scheduler.register_(uobject::object_ref(second.get()));
    second->update_state(16);
    EXPECT_FALSE(second->sched_registered.load());
    EXPECT_EQ(second->still_count(), 7u);
}

// A script reference's name, in place and with every field's tags (a debug
// save): the name's own tag comes before the string's, and reading it as a
// plain string put the name and every later field out of place.
TEST(script_reference, its_name_reads_back_with_and_without_field_tags)
{
    igame* const game = g_game;
    // The test runs without a game and puts the old pointer back at the end.
    g_game = nullptr;
    for (const u8 options : {u8(0x10), u8(0x11)}) {
        SCOPED_TRACE(options);
        gtl::intrusive_ptr<uobject_vs_ref> object(new uobject_vs_ref);
        object->reference = "shared\\doors";
        vs::core graph;
        gtl::intrusive_ptr<vfs::istorage> storage;
        u_archive_ptr in = object_test::round_trip(
            storage,
            [&](u_archive& out) {
                object->save_script(out, graph);
                out.w_u32(0, "after", "u32", 7);
            },
            options);
        gtl::intrusive_ptr<uobject_vs_ref> copy(new uobject_vs_ref);
        // No graph is passed, so the loader is not asked and the name is kept as read.
        copy->load_script(*in, 7, nullptr);
        EXPECT_EQ(copy->reference, object->reference);
        EXPECT_EQ(in->r_u32(0, "after"), 7u);
    }
    g_game = game;
}

} // namespace waypoint_test

namespace waypoint_test {

// ---- through the registry -------------------------------------------------------------

void install_waypoint_kinds()
{
    static const bool installed = [] {
        obj_factory().register_constructor(
            new support::shared_record_manager<script_object>(class_id_of("VISUALSCRIPT")));
        obj_factory().register_constructor(new support::shared_record_manager<ai_point>(class_id_of("O_AIPOINT")));
        obj_factory().register_constructor(
            new support::shared_record_manager<interest_object>(class_id_of("O_INTEREST")));
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<ragdoll, 1, 25>>(class_id_of("RAGDOLL")));
        obj_factory().register_constructor(
            new support::shared_record_manager<script_ref_object>(class_id_of("VISUALSCRIPT_REF")));
        obj_factory().register_constructor(
            new support::shared_record_manager<uobject_t<entity_as, 1, 25>>(class_id_of("ANIMSCRIPT")));
        return obj_factory().find(class_id_of("O_AIPOINT")) && obj_factory().find(class_id_of("RAGDOLL")) &&
               obj_factory().find(class_id_of("ANIMSCRIPT"));
    }();
    ASSERT_TRUE(installed);
}

// Loads whole entity lists through the registry, so objects are made by class id and links are
// resolved by object id. The session is optional so that a test can end one level and start
// another halfway through.
class listed_kinds : public level_kinds {
protected:
    void SetUp() override
    {
        level_kinds::SetUp();
        install_waypoint_kinds();
        previous_render = g_render;
        g_render = &render;
        // The session starts last, after the kinds and the model server it needs for loading.
        // TearDown goes the other way round, so the objects are gone before g_render changes back.
        session.emplace();
    }
    void TearDown() override
    {
        session.reset();
        g_render = previous_render;
        level_kinds::TearDown();
    }
    void load(const vfx::bytes& list)
    {
        archive_test::reading in(list);
        ASSERT_TRUE(session->load_list(*in));
    }
    // The plain pointer holds no reference. It is null for an unknown id and must not be used
    // after the session is reset.
    uobject* find(u16 id) { return session->registry->e_find_simple(id).get(); }
    // Uses the options of the entity-list writer, so the result can be passed to load() again and
    // compared byte for byte.
    vfx::bytes saved_list()
    {
        return archive_test::write_archive(vfx::entity_list_options,
                                           [&](u_archive& out) { session->registry->e_save(out); });
    }

    physics_test::installed physics;
    object_test::model_server render;
    urender::server* previous_render = nullptr;
    std::optional<support::level_session> session;
};

// Three points in a loop, each linked to the next by id. Point 700 is listed before the points it
// links to, so its links cannot depend on the targets having been loaded already. Its weights 1
// and 3 give 702 a share of 3 / 4.
TEST_F(listed_kinds, a_loop_of_listed_ai_points_leads_round_by_weight)
{
    load(vfx::entity_list({
        vfx::ai_point_entity(700, "p0", {0, 0, 0}, {{701, 1.0f}, {702, 3.0f}}),
        vfx::ai_point_entity(701, "p1", {4, 0, 0}, {{702, 0.0f}}),
        vfx::ai_point_entity(702, "p2", {4, 0, 4}, {{700, 2.0f}, {0x9999, 5.0f}}),
        vfx::interest_entity(710, "poster", {1, 2, 3}, {.min_importance = 300, .max_importance = 900, .distance = 8}),
        vfx::script_holder_entity(720, "logic", {0, 0, 0}),
    }));
    uobject_aipoint* start = find(700) ? find(700)->dcast_uobject_aipoint() : nullptr;
    ASSERT_NE(start, nullptr);

    const urandom::simple saved = urandom::game;
    int second = 0;
    for (int i = 0; i < 10000; ++i)
        second += start->select_next().get() == find(702);
    EXPECT_NEAR(second / 10000.0, 0.75, 0.02);
    urandom::game = saved;

    // Round the loop: 701 forces 702, and 702's link to a missing id is
    // skipped.
    EXPECT_EQ(find(701)->dcast_uobject_aipoint()->select_next().get(), find(702));
    // The link to the missing id has weight 5 against 2 for point 700. If it took part, it would
    // win five times in seven, and ten answers of 700 in a row would hardly ever happen.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(find(702)->dcast_uobject_aipoint()->select_next().get(), find(700));

    uobject_interest* poster = find(710)->dcast_uobject_interest();
    ASSERT_NE(poster, nullptr);
    EXPECT_GE(poster->info.importance, 300);
    EXPECT_LT(poster->info.importance, 900);
    EXPECT_TRUE(poster->query_flags() & query_flag::interest);

    uobject* logic = find(720);
    ASSERT_NE(logic, nullptr);
    ASSERT_NE(logic->dcast_uobject_vs(), nullptr);
    EXPECT_FALSE(logic->object_flags & (object_flag::visible | object_flag::collidable));
}

TEST_F(listed_kinds, a_killing_hit_through_the_registry_leaves_a_listed_ragdoll_falling)
{
    load(vfx::entity_list({vfx::ragdoll_entity(730, "corpse", "body", {0, 0, 0}, {.health = 50, .physics_flags = 1})}));
    uobject* found = find(730);
    ASSERT_NE(found, nullptr);
    ragdoll* body = found->dcast_ragdoll();
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->physics_shell, nullptr);
    // Checked before the hit, so that the flag being clear at the end shows a change.
    EXPECT_TRUE(body->physics_shell->read_flag(cphysics_shell::phf_kinematic));

    hit_info h;
    h.power = 80;
    body->ph_hit(h);
    // The hit is made first and the registry's physics pass follows; the results are checked after
    // both. The health ends at -1, the mark of a dead body, and not at 50 - 80 = -30.
    session->registry->perform_deff_actions_physics(1);
    EXPECT_EQ(body->health, -1.0f);
    EXPECT_FALSE(body->physics_shell->read_flag(cphysics_shell::phf_kinematic));
}

// Loads one list with all the kinds, saves it, loads the saved bytes into a second session and
// saves again.
TEST_F(listed_kinds, a_saved_list_of_the_level_kinds_loads_again_with_every_field_they_save)
{
    const vs::core::loader previous_loader = vs::core::ref_loader;
    // The reference entity 721 keeps its name if the loader accepts "shared_doors"; a refused name
    // would be cleared and missing from the save.
    vs::core::ref_loader = loads_only_known_scripts;
    // Each session's tear-down deletes its level.
    g_level = new support::level_double;
    render.graph_params = {"walk_x", "walk_y"};
    vfx::anim_script_fields puppet;
    // These two names are also given to the model server as graph parameters. The position in
    // `names` decides the field: entry 1 becomes param_ly and entry 13 becomes key_b, as the
    // checks at the end show.
    puppet.names[0] = "walk_x";
    puppet.names[1] = "walk_y";
    puppet.names[13] = "jump";
    puppet.active = true;
    load(vfx::entity_list({
        vfx::ai_point_entity(700, "p0", {0, 0, 0}, {{701, 1.0f}, {702, 3.0f}}),
        vfx::ai_point_entity(701, "p1", {4, 0, 0}, {{702, 0.0f}}),
        vfx::ai_point_entity(702, "p2", {4, 0, 4}, {{700, 2.0f}}),
        vfx::interest_entity(710, "poster", {1, 2, 3}, {.min_importance = 300, .max_importance = 900, .distance = 8}),
        vfx::script_holder_entity(720, "logic", {0, 0, 0}),
        vfx::script_reference_entity(721, "doors", {0, 0, 0}, "shared_doors"),
        vfx::ragdoll_entity(730, "corpse", "body", {0, 0, 0}, {.health = 50, .physics_flags = 1}),
        vfx::anim_script_entity(740, "puppet", "puppet", {2, 0, 2}, puppet),
    }));
    const vfx::bytes first = saved_list();

    session.reset();
    session.emplace();
    // The first level went with the first session, so the second session needs one of its own. The
    // typed pointer is kept to ask for the controlled entity later.
    support::level_double* level = new support::level_double;
    g_level = level;
    load(first);
    // Equal bytes cover all the saved fields at once, but a field lost before the first save would
    // be missing from both lists. The checks below therefore compare single values with the
    // original input.
    EXPECT_EQ(saved_list(), first) << "the reloaded list saves the same bytes";

    const uobject_aipoint* start = find(700)->dcast_uobject_aipoint();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->links[0].object.id(), 701);
    EXPECT_FLOAT_EQ(start->links[1].weight, 3.0f);
    EXPECT_EQ(find(701)->dcast_uobject_aipoint()->links[0].object.id(), 702);
    EXPECT_EQ(find(702)->dcast_uobject_aipoint()->links[0].object.id(), 700);
    const uobject_interest* poster = find(710)->dcast_uobject_interest();
    ASSERT_NE(poster, nullptr);
    EXPECT_EQ(poster->info.min_importance, 300);
    EXPECT_EQ(poster->info.max_importance, 900);
    // The distance passes through its packed form, so it comes back close to 8 and not exactly
    // equal.
    EXPECT_NEAR(poster->info.distance(), 8.0f, 0.001f);
    ASSERT_NE(find(720)->dcast_uobject_vs(), nullptr);
    const uobject_vs_ref* doors = find(721)->dcast_uobject_vs()->dcast_uobject_vs_ref();
    ASSERT_NE(doors, nullptr);
    EXPECT_EQ(doors->reference, str_shared("shared_doors"));
    ragdoll* body = find(730)->dcast_ragdoll();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->health, 50.0f);
    ASSERT_NE(body->physics_shell, nullptr);
    EXPECT_TRUE(body->physics_shell->read_flag(cphysics_shell::phf_kinematic));
    entity_as* driven = find(740)->dcast_entity_as();
    ASSERT_NE(driven, nullptr);
    EXPECT_EQ(driven->param_ly, str_shared("walk_y"));
    EXPECT_EQ(driven->key_b, str_shared("jump"));
    EXPECT_EQ(driven->active, 1);
    // The puppet was listed as active, and loading it is enough to make it the entity that the new
    // level controls.
    EXPECT_EQ(level->controlled_entity(), driven);
    vs::core::ref_loader = previous_loader;
}

} // namespace waypoint_test
