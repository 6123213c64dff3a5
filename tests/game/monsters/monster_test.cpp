// The monster body: the kinds its managers make by class id with their
// casts and fixed answers, the move mode against the squad roles, the
// throw of a carried dynamite at the "grenade" tag, the hit rules (the
// damage scale, the vulnerable bone of the player's hit) and the records
// read and written field by field.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "ai/movement/movement_types.h"
#include "game/monsters/monster.h"
#include "game/monsters/monster_brain_unit.h"
#include "game/monsters/monsters_kinds.h"
#include "game/npc/simple_brain_unit.h"
#include "game/throwables/grenades/dynamite.h"
#include "game_data/monster_writer.h"
#include "network/net_core.h"
#include "objects/base/object_doubles.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "physics/world/hit_info.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/level/igame_level.h"

namespace monster_cases {

using object_ref = gtl::weak_ptr<uobject>;

// The archive is built from the buffer's pointer and size. Callers keep the bytes in a local
// declared before the archive, so the buffer outlives its reader; a temporary passed here would
// not.
u_archive_ptr reader_of(const vfx::bytes& bytes)
{
    return create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size()))));
}

// ---- the kinds --------------------------------------------------------------------------

// What an object made by a kind's manager answers.
struct kind_answers {
    // Stays false when the manager hands out no object. The other answers are then just defaults,
    // which is why the tests assert this one first.
    bool made = false;
    bool monster = false;
    // The names come in the order of the cast table in made_by_manager, and the tests compare the
    // whole list. A body that answers two casts must therefore be listed in that order, base first
    // for the aqua males.
    std::vector<std::string> casts;
    u32 physics_type = 0;
    int melee_attack_type = 0;
    bool monster_hit_power = false;
    bool die_condition = false;
    bool dhp_deltas = false;
    bool throws = false;
    bool add_shell = false;
    bool visible_for_ai = false;
    std::string vss_ver;
    // "lurker", "watchman" or "ameba" for a kind's own record, "" for the
    // monster's.
    std::string own_record;
    u32 record_class = 0;
};

// The object takes the path of a real spawn: the manager creates it, loads the record for its key
// and attaches the record, and then the object is questioned. Everything asked is copied into the
// result, because the object and the manager end with the function, the object first.
template <class Kind>
kind_answers made_by_manager(u32 class_id)
{
    object_manager<Kind, 0, 25> manager(class_id);
    kind_answers out;
    auto* object = manager.create_object();
    if (!object)
        return out;
    // A reference is held from the first moment, so the object lives through the questions and is
    // released on leaving, also if a later line returns early.
    gtl::intrusive_ptr<uobject> held(object);
    // The key is the class id with a second number. The class id must come back through the
    // attached record, which record_class reads further down.
    static_params_base* record = manager.load_static_data({class_id, 7}, nullptr);
    manager.set_static_data(object, record);
    out.made = true;
    // The cast has to give this very object and not just something that is not null. Both sides
    // are brought to uobject pointers so that the same address is compared.
    out.monster = object->dcast_monster() == static_cast<uobject*>(object);
    const struct {
        const char* name;
        bool is;
    } casts[] = {{"dark", object->dcast_dark() != nullptr},
                 {"watchman", object->dcast_watchman() != nullptr},
                 {"big_mother", object->dcast_big_mother() != nullptr},
                 {"lurker", object->dcast_lurker() != nullptr},
                 {"ameba", object->dcast_ameba() != nullptr},
                 {"ziruver_female", object->dcast_ziruver_female() != nullptr},
                 {"harpy", object->dcast_harpy() != nullptr},
                 {"aqua_female", object->dcast_aqua_female() != nullptr},
                 {"aqua_male_base", object->dcast_aqua_male_base() != nullptr},
                 {"aqua_male_big", object->dcast_aqua_male_big() != nullptr},
                 {"aqua_male_small", object->dcast_aqua_male_small() != nullptr}};
    for (const auto& cast : casts)
        if (cast.is)
            out.casts.emplace_back(cast.name);
    out.physics_type = object->physics_type();
    out.melee_attack_type = object->melee_attack_type();
    out.monster_hit_power = object->use_monster_hit_power();
    out.die_condition = object->play_die_condition();
    out.dhp_deltas = object->use_dhp_deltas();
    out.throws = object->can_throw_weapon();
    out.vss_ver = object->vss_ver();
    using kind_record = typename object_manager<Kind, 0, 25>::record;
    // The record type is decided at compile time and by exact match. A kind's record that derives
    // from the monster's is therefore never taken for it, and a kind that simply uses another
    // record than those listed answers the empty name.
    out.own_record = std::is_same_v<kind_record, lurker::static_params>     ? "lurker"
                     : std::is_same_v<kind_record, watchman::static_params> ? "watchman"
                     : std::is_same_v<kind_record, ameba::static_params>    ? "ameba"
                     : std::is_same_v<kind_record, harpy::static_params>    ? "harpy"
                     : std::is_same_v<kind_record, ziruver_female::static_params> ? "ziruver_female"
                     : std::is_same_v<kind_record, aqua_female::static_params>    ? "aqua_female"
                     : std::is_same_v<kind_record, aqua_male_big::static_params>  ? "aqua_male_big"
                     : std::is_same_v<kind_record, aqua_male_small::static_params> ? "aqua_male_small"
                                                                            : "";
    // An object without a record reports class 0 instead of following a null pointer.
    out.record_class = object->params ? object->params->info.class_id : 0;
    return out;
}

TEST(monster_kinds, each_class_id_makes_its_kind_with_its_answers)
{
    using answers_of = kind_answers (*)(u32);
    // Each row pairs a class name with the function made for its kind. Several names may share one
    // kind, as LIBRARIAN and MONSTER do: their answers agree, but the id differs and must be found
    // again in the record.
    const struct {
        const char* class_name;
        answers_of make;
        std::vector<std::string> casts;
        bool die_condition;
        bool dhp_deltas;
        const char* vss_ver;
        const char* own_record;
    } cases[] = {
        {"LIBRARIAN", made_by_manager<librarian_kind>, {}, true, false, "vss_ver_7", ""},
        {"MONSTER", made_by_manager<librarian_kind>, {}, true, false, "vss_ver_7", ""},
        {"DARK", made_by_manager<dark_kind>, {"dark"}, false, false, "vss_ver_6", ""},
        {"SIMPLE_MONSTER", made_by_manager<dark_kind>, {"dark"}, false, false, "vss_ver_6", ""},
        {"WATCHMAN", made_by_manager<watchman_kind>, {"watchman"}, true, true, "vss_ver_6", "watchman"},
        {"BIG_MOTHER", made_by_manager<big_mother_kind>, {"big_mother"}, false, false, "vss_ver_6", ""},
        {"LURKER", made_by_manager<lurker_kind>, {"lurker"}, true, false, "vss_ver_6", "lurker"},
        {"GRIZLY", made_by_manager<grizly_kind>, {}, false, false, "vss_ver_6", ""},
        {"AMEBA", made_by_manager<ameba_kind>, {"ameba"}, false, false, "vss_ver_7", "ameba"},
        {"ZIRUVER_FEMALE", made_by_manager<ziruver_female_kind>, {"ziruver_female"}, false, false, "vss_ver_6",
         "ziruver_female"},
        {"NOSACH", made_by_manager<ziruver_female_kind>, {"ziruver_female"}, false, false, "vss_ver_6",
         "ziruver_female"},
        {"HARPY", made_by_manager<harpy_kind>, {"harpy"}, false, true, "vss_ver_6", "harpy"},
        {"AQUA_FEMALE", made_by_manager<aqua_female_kind>, {"aqua_female"}, false, true, "vss_ver_6", "aqua_female"},
        {"AQUA_MALE_BIG", made_by_manager<aqua_male_big_kind>, {"aqua_male_base", "aqua_male_big"}, false, true,
         "vss_ver_6", "aqua_male_big"},
        {"AQUA_MALE_SMALL", made_by_manager<aqua_male_small_kind>, {"aqua_male_base", "aqua_male_small"}, false, true,
         "vss_ver_6", "aqua_male_small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_name);
        // The id is worked out from the name here and handed to the manager, so the row tests the
        // name as well as the kind.
        const u32 id = class_id_of(c.class_name);
        const kind_answers got = c.make(id);
        ASSERT_TRUE(got.made);
        EXPECT_TRUE(got.monster);
        EXPECT_EQ(got.casts, c.casts);
        EXPECT_EQ(got.physics_type, 3u);
        EXPECT_EQ(got.melee_attack_type, 1);
        EXPECT_TRUE(got.monster_hit_power);
        EXPECT_EQ(got.die_condition, c.die_condition) << "a standing body's own test answers false";
        EXPECT_EQ(got.dhp_deltas, c.dhp_deltas);
        EXPECT_EQ(got.vss_ver, c.vss_ver);
        EXPECT_EQ(got.own_record, c.own_record);
        // The expectation is drawn from the cast list instead of a column of its own. NOSACH has
        // the same single cast as ZIRUVER_FEMALE and so must throw too, while the aqua males, with
        // two casts each, must not.
        EXPECT_EQ(got.throws, c.casts == std::vector<std::string>{"ziruver_female"} ||
                                  c.casts == std::vector<std::string>{"aqua_female"})
            << "only the females throw on";
        EXPECT_EQ(got.record_class, id) << "the record is keyed by the manager's own class id";
    }
}

// A plain body made by its kind's manager: no monster part, its own
// movement controller and, for the women, no additional shell.
template <class Kind>
kind_answers plain_body_by_manager(u32 class_id)
{
    // The manager is declared before the held reference, so the object is released while its
    // manager still exists.
    object_manager<Kind, 0, 25> manager(class_id);
    kind_answers out;
    auto* object = manager.create_object();
    if (!object)
        return out;
    gtl::intrusive_ptr<uobject> held(object);
    // The shell question is asked of a living body, so the health is raised above zero first. No
    // record is attached here, unlike in made_by_manager, so the answers below have to come
    // without one.
    object->health = 1;
    out.made = true;
    out.monster = object->dcast_monster() != nullptr;
    out.physics_type = object->physics_type();
    out.melee_attack_type = object->melee_attack_type();
    out.monster_hit_power = object->use_monster_hit_power();
    out.add_shell = object->need_add_shell();
    out.visible_for_ai = object->force_visible_for_ai();
    return out;
}

TEST(monster_kinds, the_plain_bodies_are_no_monsters_with_their_own_movement_and_shell)
{
    using answers_of = kind_answers (*)(u32);
    // The movement controller separates three groups: 3 for the simple bodies, 1 for the women and
    // children, 5 for the rat and the anomaly. The shell follows the second group, where it is
    // missing, and vision singles out the rat.
    const struct {
        const char* class_name;
        answers_of make;
        u32 physics_type;
        bool add_shell;
        bool visible_for_ai;
    } cases[] = {
        {"SIMPLE", plain_body_by_manager<simple_kind>, 3, true, true},
        {"DUMMY_NPC", plain_body_by_manager<simple_kind>, 3, true, true},
        {"WOMAN", plain_body_by_manager<woman_kind>, 1, false, true},
        {"WOMAN_STRIP", plain_body_by_manager<woman_kind>, 1, false, true},
        {"KID", plain_body_by_manager<woman_kind>, 1, false, true},
        {"DARKCHILD", plain_body_by_manager<darkchild_kind>, 1, false, true},
        {"RAT", plain_body_by_manager<rat_kind>, 5, true, false},
        {"ANOMALY", plain_body_by_manager<anomaly_kind>, 5, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.class_name);
        const kind_answers got = c.make(class_id_of(c.class_name));
        ASSERT_TRUE(got.made);
        EXPECT_FALSE(got.monster);
        EXPECT_EQ(got.physics_type, c.physics_type);
        // The monsters of the test above answer 1 here and true on the next line; a plain body
        // answers neither.
        EXPECT_EQ(got.melee_attack_type, 0);
        EXPECT_FALSE(got.monster_hit_power);
        EXPECT_EQ(got.add_shell, c.add_shell) << "a living body's shell";
        EXPECT_EQ(got.visible_for_ai, c.visible_for_ai) << "only the rat hides from AI vision";
    }
}

TEST(monster_kinds, the_amebas_explosive_part_follows_the_water_it_enters_and_leaves)
{
    gtl::intrusive_ptr<uobject_t<ameba, 0, 25>> body(new uobject_t<ameba, 0, 25>);
    gtl::intrusive_ptr<uobject_t<ameba, 0, 25>> pond(new uobject_t<ameba, 0, 25>);
    hit_info h;
    // The water is reported as the hit's initiator, and the body remembers it as its zone. A
    // second ameba serves as the pond, since the reference accepts any uobject.
    h.initiator = gtl::weak_ptr<uobject>(pond.get());
    // State 1 is the one that entering sets and leaving takes back to 0. A state of 2 is
    // overwritten by entering, but leaving does not touch it: 2 stays 2.
    const struct {
        const char* name;
        bool enters;
        u8 before, after;
    } cases[] = {
        {"entering", true, 0, 1},
        {"entering with its own state", true, 2, 1},
        {"leaving", false, 1, 0},
        {"leaving with its own state kept", false, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cexplosive& part = body->explosive();
        part.in_water_state = c.before;
        // The zone is emptied before the call, so a pond found afterwards was put there by this
        // row and not by the one before.
        part.water_zone = {};
        (void)(c.enters ? body->enter_to_water(h) : body->exit_from_water(h));
        EXPECT_EQ(part.in_water_state, c.after);
        EXPECT_EQ(part.water_zone.get(), c.enters ? static_cast<uobject*>(pond.get()) : nullptr);
    }
}

// An ameba on its own record, in a registry of its own.
struct lone_ameba {
    // The member initialisers run before this constructor's body, so the ameba already exists when
    // the registry becomes the global one and its params are set.
    lone_ameba()
    {
        g_entities = &registry;
        body->params = &record;
    }
    // The global pointer is cleared first and the members follow in reverse order: the ameba, then
    // the record that its params point at, then the registry.
    ~lone_ameba() { g_entities = nullptr; }
    entities_core registry;
    ameba::static_params record;
    gtl::intrusive_ptr<uobject_t<ameba, 0, 25>> body{new uobject_t<ameba, 0, 25>};
};

TEST(monster_kinds, a_living_ameba_is_never_pushed_by_a_hit)
{
    lone_ameba lone;
    uobject_t<ameba, 0, 25>* body = lone.body.get();
    const struct {
        const char* name;
        float health, impulse_after;
    } cases[] = {
        {"alive", 100, 0},
        {"dead", 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        body->health = c.health;
        // The hit is passed by reference and changed in place, so the caller can read the result
        // from its own copy. A new one is made per row, otherwise the impulse zeroed for the
        // living body would reach the dead one.
        hit_info h;
        h.power = 10;
        h.impulse = 40;
        body->hit(h);
        EXPECT_EQ(h.impulse, c.impulse_after);
    }
}

TEST(monster_kinds, the_grizly_flinches_by_a_direct_request)
{
    object_test::model_server render;
    // The renderer in use is remembered and put back at the end, since other tests in the process
    // share the same global.
    urender::server* previous = g_render;
    g_render = &render;
    {
        // The inner scope ends both bodies before the renderer is put back, while the server they
        // were given models under is still the current one.
        gtl::intrusive_ptr<uobject_t<grizly, 0, 25>> bear(new uobject_t<grizly, 0, 25>);
        gtl::intrusive_ptr<uobject_t<dark, 0, 25>> other(new uobject_t<dark, 0, 25>);
        // The list needs one element type, so both bodies are brought to base_npc. They get
        // identical skeletons and the same request, which leaves their own classes as the sole
        // difference.
        for (base_npc* body : {static_cast<base_npc*>(bear.get()), static_cast<base_npc*>(other.get())}) {
            auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
            // The runner notes the requests it gets in its script, where the checks below read
            // them.
            bones->scripted = true;
            body->model = new object_test::test_model("monster", std::move(bones));
            body->on_create_model();
            body->flinch_request(str_shared("flinch_head"));
        }
        // The cast back to the test model holds because the loop above installed one in each body.
        auto* bear_runner = static_cast<object_test::test_model*>(bear->model.get())->bones();
        auto* other_runner = static_cast<object_test::test_model*>(other->model.get())->bones();
        // The same flinch ends up in two different lists. The grizly's goes in as a direct request
        // and leaves the detached list empty; the dark's goes in detached and leaves the requests
        // empty.
        EXPECT_EQ(bear_runner->script.requests.size(), 1u);
        EXPECT_TRUE(bear_runner->script.detached.empty());
        EXPECT_TRUE(other_runner->script.requests.empty());
        EXPECT_EQ(other_runner->script.detached.size(), 1u);
        // The bodies let go of their models while the test renderer is still installed.
        bear->on_delete_model();
        other->on_delete_model();
    }
    g_render = previous;
}

TEST(monster_kinds, librarian_and_monster_keep_caches_of_their_own)
{
    // Both managers are for the same kind and differ only in the class id they are given. If the
    // cache were shared by the kind, the two loads below could meet in it.
    object_manager<librarian_kind, 0, 25> librarians(CLSID_LIBRARIAN);
    object_manager<librarian_kind, 0, 25> monsters(CLSID_MONSTER);
    static_params_base* a = librarians.load_static_data({CLSID_LIBRARIAN, 0}, nullptr);
    static_params_base* b = monsters.load_static_data({CLSID_MONSTER, 0}, nullptr);
    EXPECT_NE(a, b);
    // The counts are asserted before the keys are read, so that index 0 exists in both caches.
    ASSERT_EQ(librarians.cached(), 1u);
    ASSERT_EQ(monsters.cached(), 1u);
    EXPECT_EQ(librarians.cached_key(0).class_id, CLSID_LIBRARIAN);
    EXPECT_EQ(monsters.cached_key(0).class_id, CLSID_MONSTER);
    // The second load with an equal key gives back the same pointer. A record is therefore shared
    // by all who ask for its key, and a change made through one pointer is seen by the others.
    EXPECT_EQ(librarians.load_static_data({CLSID_LIBRARIAN, 0}, nullptr), a) << "a cached key is not read again";
}

// ---- a monster with a model, a brain and a level ------------------------------------------

using dark_body = uobject_t<dark, 0, 25>;

// The level: its controlled object is the player.
class monster_level final : public igame_level {
public:
    // The name is handed out by reference, so it has to live in a member and not in a temporary.
    const str_shared& name() const override { return m_name; }
    dialog_mode& dialog() override { return m_dialog; }

private:
    str_shared m_name{"l01"};
    support::quiet_dialog m_dialog;
};

// Records the throws and clones handed to it.
class throw_recorder final : public net_core {
public:
    u32 send_throw(const gtl::weak_ptr<uobject>& thrower, const gtl::weak_ptr<uobject>& thrown,
                   const _vec3<float>& origin, const _vec3<float>& angles, u32 time, int f0, int f1, int f2, int f3,
                   int f4, float speed) override
    {
        // The five flags are stored in their order of arrival, so a test can compare the whole
        // list; the last one is the flag that the throw test expects to be 1.
        throws.push_back({thrower.get(), thrown.get(), origin, angles, time, {f0, f1, f2, f3, f4}, speed});
        return 1;
    }
    void send_clone(const gtl::weak_ptr<uobject>& source, u_vector<net_clone_item>&, const gtl::weak_ptr<uobject>&,
                    const gtl::weak_ptr<ucover::cover>&, const gtl::weak_ptr<uobject>& holder, int,
                    const clone_origin&) override
    {
        // Just the source and the holder are kept. The item list, the cover and the origin of the
        // clone are not recorded, so no test can tell anything about them.
        clones.push_back({source.get(), holder.get()});
    }
    // The objects are noted as plain pointers for comparison and are not kept alive by the record.
    // The fixture's own list of grenades does that.
    struct throw_event {
        uobject* thrower;
        uobject* thrown;
        _vec3<float> origin, angles;
        u32 time;
        std::vector<int> flags;
        float speed;
    };
    std::vector<throw_event> throws;
    std::vector<std::pair<uobject*, uobject*>> clones;
};

// A grenade that answers the throw test as told.
class told_grenade : public dynamite {
public:
    // The answer is whatever the test has set, and the last argument is noted so that a test can
    // see how the item was asked. The other arguments do not count.
    bool can_be_thrown(const uobject*, int, int, int, int, int launched) const override
    {
        last_launched = launched;
        return allowed;
    }
    bool allowed = true;
    // Mutable because the question is const. It starts at -1, which stands for not asked yet,
    // since a real flag here is 0 or 1.
    mutable int last_launched = -1;
};
using carried_grenade = uobject_t<told_grenade, 1, 25>;

// The fixture builds a body that can throw: a model with a hand locator, a brain, a record that
// names the locator, and network and level doubles. Carried grenades go in through carry(), a time
// tag goes in through grenade_tag(), and the result is read from the network recorder. The move
// mode and role tests read the animation table through passive() instead.
class monster_body : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The renderer and the network pointer are saved and later restored, while the registry
        // and the level are simply set back to null.
        previous_render = g_render;
        g_render = &render;
        previous_net = unet;
        unet = &net;
        g_entities = &registry;
        g_level = &level;
        body->health = 100;
        body->_construct();
        // The position is not the origin, so a point that was never taken from the model's space
        // into the world gives wrong coordinates in the throw tests.
        body->xform.c = {10, 0, 20, 1};
        // Root is bone 0 and head is bone 1. The locator comes after the two bones, which makes it
        // point 2.
        auto bones = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root", "head"},
                                                                  std::initializer_list<const char*>{"hand_locator"});
        // The order of these two fixes the table's indices: "mode" is 0 and "passive" is 1. Both
        // passive() and the turn-on-place test rely on that, so a new parameter belongs at the
        // end.
        EXPECT_TRUE(bones->model->skeleton->params.push_back({str_shared("mode")}));
        EXPECT_TRUE(bones->model->skeleton->params.push_back({str_shared("passive")}));
        matrix_43T at = m43f_identity;
        // The last column holds the offset. With the body at (10, 0, 20) the locator stands at
        // (10.5, 1.5, 20.25) in the world, the figures that the throw and aim tests expect.
        at.m[0][3] = 0.5f, at.m[1][3] = 1.5f, at.m[2][3] = 0.25f;
        bones->points[2] = at;
        bones->scripted = true;
        // The plain pointer is taken before the skeleton is moved into the model, because the
        // unique pointer is empty afterwards. It is good for as long as the model lives.
        skeleton = bones.get();
        body->model = new object_test::test_model("monster", std::move(bones));
        // Called once the model, its parameters and its locator are in place, since the body's
        // parameter table is made from them: the first test finds the two values there.
        body->on_create_model();
        body->brain(std::make_unique<simple_brain_unit>());
        // This pointer is not refreshed when a test gives the body another brain. Such a test has
        // to use a pointer of its own from then on.
        brain = body->base_brains();
        record.throw_weapon_locator = str_shared("hand_locator");
        record.throw_weapon_time = 3500;
        record.throw_weapon_speed = 12;
        // One motion and one bone are listed, so the vulnerable hit needs exactly "attack_0" and
        // "head"; the factor of 3 is easy to tell from an unscaled 1.
        EXPECT_TRUE(record.vulnerable_motions.push_back(str_shared("attack_0")));
        EXPECT_TRUE(record.vulnerable_bones.push_back(str_shared("head")));
        record.vulnerability_factor = 3;
        body->params = &record;
    }
    void TearDown() override
    {
        // Both directions of the carrying are undone, the grenades' link to the body and the
        // body's list of children, before the body and the grenades are destroyed.
        for (auto& grenade : grenades)
            grenade->parent = {};
        body->children.clear();
        // The model is let go while the fixture's renderer is still the global one; the pointers
        // are put back after it.
        body->on_delete_model();
        g_level = nullptr;
        g_entities = nullptr;
        unet = previous_net;
        g_render = previous_render;
    }
    float passive() const { return body->graph_values()[1].fp32(); }
    // A grenade counts as carried once it is in the children list and its parent link is set, so
    // both are done here. Without a bone it is free to be thrown; with a bone and a parent it is
    // held and is passed over.
    carried_grenade& carry(u16 bone = uobject::no_bone)
    {
        // The vector holds pointers, so a reference returned from an earlier call stays valid when
        // the vector grows.
        grenades.emplace_back(new carried_grenade);
        carried_grenade& grenade = *grenades.back();
        grenade.att_bone_id = bone;
        grenade.parent = object_ref(body.get());
        EXPECT_TRUE(body->children.push_back(object_ref(&grenade)));
        return grenade;
    }
    void grenade_tag()
    {
        // The tag goes through the body's own event entry, the way a motion would send it, and not
        // straight to the throwing method.
        uskeleton::time_tag tag;
        tag.name = str_shared("grenade");
        body->on_event(tag, 0, 0);
    }

    object_test::model_server render;
    urender::server* previous_render = nullptr;
    net_core* previous_net = nullptr;
    throw_recorder net;
    entities_core registry;
    monster_level level;
    monster::static_params record;
    gtl::intrusive_ptr<dark_body> body{new dark_body};
    object_test::test_skeleton* skeleton = nullptr;
    base_brain_unit* brain = nullptr;
    std::vector<gtl::intrusive_ptr<carried_grenade>> grenades;
};

TEST_F(monster_body, the_move_mode_holds_passive_or_leaves_it_to_the_role)
{
    ASSERT_NE(brain, nullptr);
    ASSERT_EQ(body->graph_values().size(), 2u);
    // Mode 0 follows the role (1.0 only while passive); 1 and 2 hold 0.0 and 1.0.
    for (u32 role = 0; role < 4; ++role)
        for (u8 mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "role " << role << ", mode " << int(mode));
            // The field is written without the setter, so nothing follows from it until
            // vs_move_mode() works out the value again.
            brain->role_value = role;
            ASSERT_TRUE(body->vs_move_mode(mode));
            EXPECT_EQ(body->vs_mmode, mode);
            // Mode 0 with role 2 gives 1.0 and with any other role 0.0. Mode 1 gives 0.0 even for
            // role 2, and mode 2 gives 1.0 even for role 0.
            const float want = mode == 0 ? (role == 2 ? 1.0f : 0.0f) : (mode == 2 ? 1.0f : 0.0f);
            EXPECT_EQ(passive(), want);
        }
    // Role 2 would give 1.0, and mode 1 holds it at 0.0. The two differ on purpose: a refused mode
    // that wrote anything, or fell back to the role, would show.
    brain->role_value = 2;
    ASSERT_TRUE(body->vs_move_mode(1));
    EXPECT_FALSE(body->vs_move_mode(3)) << "no mode 3";
    EXPECT_EQ(body->vs_mmode, 1);
    EXPECT_EQ(passive(), 0.0f) << "a refused mode writes nothing";
    // An index far past the two values of the table is ignored and leaves the table as it was.
    body->role_param(0xFFFF, 1.0f);
    EXPECT_EQ(passive(), 0.0f);
    ASSERT_TRUE(body->vs_move_mode(0));
    EXPECT_EQ(passive(), 1.0f) << "leaving a forced mode writes the role's value at once";
}

// A listener that counts its calls and may leave its list.
struct counting_listener final : role_listener, pathfind_enemy_listener {
    // The count tells how often the entry was called and the pointer tells for whom; it keeps the
    // last object and does not keep it alive.
    void do_check(const gtl::weak_ptr<uobject>& object) override
    {
        ++checks;
        seen = object.get();
    }
    void signal_failed() override { ++failures; }
    int checks = 0, failures = 0;
    uobject* seen = nullptr;
};

TEST_F(monster_body, a_step_marks_turn_on_place_and_a_step_turned_to_the_enemy_clears_it)
{
    // The monster brain, its "turn_on_place" read as the table's second
    // parameter; the enemy 5 m ahead, alive.
    auto made = std::make_unique<monster_brain_unit>();
    // The pointer is kept before the ownership goes to the body. The fixture's brain member still
    // has the address of the brain it installed, so this test works through mind.
    monster_brain_unit* mind = made.get();
    body->brain(std::move(made));
    ASSERT_NE(mind->animation.motor, nullptr);
    gtl::intrusive_ptr<dark_body> foe{new dark_body};
    foe->health = 100;
    gtl::intrusive_ptr<dark_body> other{new dark_body};
    // The first row meets all the conditions for facing the enemy and clears the mark. Each of the
    // next four breaks a single one and sets it. In the last two the face switch is on, and it
    // wins over the distance, the step's own facing and the other target.
    const struct {
        const char* name;
        float distance;
        bool own_facing;
        bool face_switch;
        bool sprint;
        bool other_target;
        float mark;
    } cases[] = {
        {"near its enemy", 5, false, false, false, false, 0},
        {"beyond 16 m", 20, false, false, false, false, 1},
        {"a step facing its own way", 5, true, false, false, false, 1},
        {"sprinting", 5, false, false, true, false, 1},
        {"toward another object", 5, false, false, false, true, 1},
        {"the face switch, far and facing its own way", 50, true, true, false, false, 0},
        {"the face switch toward another object", 5, false, true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 1 is the parameter called "passive" in this skeleton. It is borrowed here so that
        // passive() can read the mark back.
        mind->param_turn_on_place = 1;
        mind->enemy = object_ref(foe.get());
        // The enemy is put straight ahead along z. The body stands at z 20, so a distance of 5
        // places it at 25 and a distance of 20 at 40, the latter past the limit of 16.
        mind->enemy_pos = {body->xform.c.x, 0, body->xform.c.z + c.distance};
        mind->face_enemy = c.face_switch ? 1 : 0;
        mind->movement_type = c.sprint ? 5 : 2;
        ai_local_movement_goal goal;
        // The planner's facing is set in every row. The step's own facing is added to it as a
        // second flag and does not replace it.
        goal.flags = ai_local_movement_goal::planner_facing;
        if (c.own_facing)
            goal.flags |= ai_local_movement_goal::facing_from_yaw;
        if (c.other_target)
            goal.target_object = object_ref(other.get());
        // The value -1 is neither of the two marks, so reading 0 or 1 afterwards shows that the
        // call wrote it.
        body->graph_values()[1] = uskeleton::variant_t<6>::number(-1.0f);
        (void)mind->override_move_facing(goal, 0.05f);
        EXPECT_EQ(passive(), c.mark);
    }
    // An index past the table is skipped.
    mind->param_turn_on_place = 7;
    // The same -1 serves the opposite check here: with the index out of range it has to survive
    // the call.
    body->graph_values()[1] = uskeleton::variant_t<6>::number(-1.0f);
    ai_local_movement_goal goal;
    (void)mind->override_move_facing(goal, 0.05f);
    EXPECT_EQ(passive(), -1.0f);
    // The reference to the foe is dropped before the foe, a local of this test, goes away.
    mind->enemy = {};
}

TEST_F(monster_body, role_changes_and_failed_paths_reach_every_entry)
{
    counting_listener twice, once;
    // The doubled entry is put on both sides of the single one. A list that dropped duplicates, or
    // stopped after the first match, would miss a call.
    ASSERT_TRUE(body->role_listeners.push_back(&twice));
    ASSERT_TRUE(body->role_listeners.push_back(&once));
    ASSERT_TRUE(body->role_listeners.push_back(&twice));
    ASSERT_TRUE(body->pathfind_enemy_listeners.push_back(&once));
    // The setter is used here, not the field, because it is the setter that calls the listeners.
    brain->role(3);
    EXPECT_EQ(twice.checks, 2) << "an entry listed twice is called twice";
    EXPECT_EQ(once.checks, 1);
    EXPECT_EQ(once.seen, body.get());
    // A failed path goes through the second list alone. The listener that is in the role list only
    // must not hear of it, which its zero confirms.
    body->on_pathfind_enemy_failed();
    EXPECT_EQ(once.failures, 1);
    EXPECT_EQ(twice.failures, 0);
}

TEST_F(monster_body, the_grenade_tag_throws_the_last_free_throwable)
{
    support::log_capture log;
    grenade_tag();
    EXPECT_TRUE(net.throws.empty());
    EXPECT_TRUE(net.clones.empty());
    EXPECT_EQ(log.count("!"), 0u) << "no throwable: nothing and silent";

    // This one is carried without a bone and is the first that can be thrown. The next one comes
    // later in the list but is held on bone 1, so the choice goes back past it.
    carried_grenade& first = carry();
    carry(1);  // held on the head: never thrown
    grenade_tag();
    ASSERT_EQ(net.throws.size(), 1u);
    EXPECT_EQ(net.throws[0].thrown, &first);
    EXPECT_EQ(first.last_launched, 1) << "asked with the last flag";

    // With a second free grenade at the end of the list the search now stops there, before the
    // held one and the first.
    carried_grenade& second = carry();
    grenade_tag();
    ASSERT_EQ(net.throws.size(), 2u);
    // The reference points into the recorder's vector and would not outlast another throw. No tag
    // is sent after this line.
    const throw_recorder::throw_event& sent = net.throws[1];
    EXPECT_EQ(sent.thrown, &second) << "the later of two free throwables";
    EXPECT_EQ(sent.thrower, body.get());
    // The body's 10 and the locator's 0.5 make 10.5; in the same way 20 and 0.25 make 20.25, and y
    // is the locator's 1.5 alone.
    EXPECT_FLOAT_EQ(sent.origin.x, 10.5f) << "the locator's point in the world";
    EXPECT_FLOAT_EQ(sent.origin.y, 1.5f);
    EXPECT_FLOAT_EQ(sent.origin.z, 20.25f);
    EXPECT_EQ(sent.angles.x, 0.0f);
    // The time and the speed further down are the record's, set in SetUp. The tag itself was sent
    // with zeros.
    EXPECT_EQ(sent.time, 3500u);
    EXPECT_EQ(sent.flags, (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(sent.speed, 12.0f);
    ASSERT_EQ(net.clones.size(), 2u) << "a copy to carry for every throw";
    EXPECT_EQ(net.clones[1].first, &second);
    EXPECT_EQ(net.clones[1].second, body.get());

    second.parent = {};
    // Being held takes a parent link and a bone together. The bone is set here while the link has
    // just been cleared, so the grenade is still offered.
    second.att_bone_id = 1;
    EXPECT_EQ(body->free_throwable(), &second) << "a bone without a parent link holds nothing";
}

// A monster brain that notes the time tags it hears.
class tag_brain : public monster_brain_unit {
public:
    // The name is noted first and the event is then passed on. Without the call to the base the
    // jump window checked by the test would not open.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override
    {
        heard.emplace_back(tag.name.c_str());
        monster_brain_unit::on_event(tag, time, late);
    }
    std::vector<std::string> heard;
};

TEST_F(monster_body, every_time_tag_but_the_grenade_reaches_the_brain)
{
    auto made = std::make_unique<tag_brain>();
    tag_brain* hearing = made.get();
    body->brain(std::move(made));
    // Something throwable has to be carried, or the grenade tag would do nothing and its absence
    // from the brain's list would say little.
    carry();
    // The grenade tag stands between two others, so the list shows that it is taken out and that
    // the tags after it still come through.
    for (const char* name : {"jump_crit_on", "grenade", "shoot"}) {
        uskeleton::time_tag tag;
        tag.name = str_shared(name);
        body->on_event(tag, 0, 0);
    }
    EXPECT_EQ(hearing->heard, (std::vector<std::string>{"jump_crit_on", "shoot"}));
    EXPECT_EQ(net.throws.size(), 1u) << "the grenade tag threw";
    EXPECT_TRUE(hearing->in_jump_crit_window()) << "the base brain keeps the window of every monster";
}

TEST_F(monster_body, a_refused_item_or_a_missing_locator_throws_nothing_and_clones_nothing)
{
    // The same grenade is used in all three attempts. It is refused first, then allowed with a
    // wrong locator, and at last thrown, so each 0 has one cause.
    carried_grenade& grenade = carry();
    grenade.allowed = false;
    {
        // Each attempt has a log of its own, so the message of one does not count in the other.
        support::log_capture log;
        EXPECT_EQ(body->do_throw_weapon(1, record.throw_weapon_locator, 1000, 5), 0);
        EXPECT_EQ(log.count("can not be thrown!"), 1u);
    }
    grenade.allowed = true;
    {
        support::log_capture log;
        EXPECT_EQ(body->do_throw_weapon(0, str_shared("no_such_locator"), 1000, 5), 0);
        EXPECT_EQ(log.count("!G ["), 1u);
        EXPECT_EQ(log.count("can not find locator [no_such_locator]"), 1u);
    }
    EXPECT_TRUE(net.throws.empty());
    EXPECT_TRUE(net.clones.empty()) << "a wrong locator must not add a carried copy at every tag";
    // The closing throw succeeds with the same item, which shows that the two failures before it
    // did not take it out of the body's hands.
    EXPECT_EQ(body->do_throw_weapon(0, record.throw_weapon_locator, 1000, 5), 1);
}

TEST_F(monster_body, fire_params_aim_from_the_locator_at_the_enemy)
{
    gtl::intrusive_ptr<dark_body> enemy(new dark_body);
    record.throw_weapon_force_dir = true;
    record.throw_weapon_height = 1.5f;
    brain->enemy = object_ref(enemy.get());
    // The locator is at (10.5, 1.5, 20.25). The enemy's position raised by 1.5 is (10.5, 1.5,
    // 30.25), so the line between them is (0, 0, 10) and its unit direction (0, 0, 1). Without the
    // height the aim would point downwards.
    brain->enemy_pos = {10.5f, 0, 30.25f};
    _vector position, direction;
    body->fire_params(position, direction);
    EXPECT_FLOAT_EQ(position.x, 10.5f);
    EXPECT_FLOAT_EQ(position.y, 1.5f);
    EXPECT_FLOAT_EQ(direction.x, 0.0f);
    EXPECT_FLOAT_EQ(direction.y, 0.0f) << "aimed at the enemy's position raised by the height";
    EXPECT_FLOAT_EQ(direction.z, 1.0f);

    // The name matches no locator of the skeleton. The call still has to fill both vectors, and it
    // logs one line.
    record.throw_weapon_locator = str_shared("gone");
    support::log_capture log;
    body->fire_params(position, direction);
    EXPECT_EQ(log.count("cannot find locator [gone]"), 1u);
    _vector eye, eye_direction;
    // The qualified name calls the base version directly, past the monster's own. Its position is
    // the one that the fallback has to match.
    body->uobject::fire_params(eye, eye_direction);
    EXPECT_EQ(position.x, eye.x) << "the eye's, without the locator";
}

TEST_F(monster_body, the_players_hit_on_a_vulnerable_bone_during_a_vulnerable_motion_is_scaled)
{
    gtl::intrusive_ptr<dark_body> player(new dark_body), other_npc(new dark_body);
    // The level's controlled object is what makes a body the player here; both candidates are
    // otherwise bodies of the same class.
    level.controlled = player.get();
    // The test runner is told to take requests. The motion must really be accepted, as the
    // assertion on the next line demands, before it can count as the current one.
    skeleton->script.takes = true;
    ASSERT_NE(body->request(str_shared("attack_0"), false), 0);
    // Three things have to hold together: the initiator is the player, the bone is a listed one
    // and the motion is a listed one. The first row has them all and gets the record's 3. Each
    // other row changes the initiator or the bone and falls back to 1.
    const struct {
        const char* what;
        uobject* initiator;
        u16 bone;
        float want;
    } cases[] = {
        {"the player's hit on the head", player.get(), 1, 3.0f},
        {"another NPC's hit on the head", other_npc.get(), 1, 1.0f},
        {"the player's hit on another bone", player.get(), 0, 1.0f},
        {"no bone", player.get(), uobject::no_bone, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(body->bone_hit_factor(object_ref(c.initiator), c.bone, nullptr), c.want);
    }
    // The third condition is taken away last: the same hit by the player on the head counts once
    // when a motion that is not listed plays.
    ASSERT_NE(body->request(str_shared("idle"), false), 0);
    EXPECT_FLOAT_EQ(body->bone_hit_factor(object_ref(player.get()), 1, nullptr), 1.0f)
        << "not during another motion";
    // The level outlives this test's bodies, so its pointer is cleared before the player goes
    // away.
    level.controlled = nullptr;
}

TEST_F(monster_body, a_hit_is_scaled_by_its_damage_scale_unless_it_came_from_the_network)
{
    // The scale is a fraction of 65535. With a power of 10 the full value takes 10 and leaves 90,
    // 32768 takes a little over 5 and leaves about 95, and 0 takes nothing. The last row has a
    // scale of 0 too but carries the forced flag, so the scale is passed over and the whole 10 is
    // taken.
    const struct {
        u16 fraction;
        u16 flags;
        float health_after;
    } cases[] = {
        {65535, 0, 90},
        {32768, 0, 100 - 10 * float(32768.0 / 65535.0)},
        {0, 0, 100},
        {0, hit_info::forced, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.fraction << ", flags " << c.flags);
        // The health is filled up again for each row, so the losses do not add up.
        body->health = 100;
        hit_info h;
        h.power = 10;
        h.fraction = c.fraction;
        h.flags = c.flags;
        body->hit(h);
        EXPECT_NEAR(body->health, c.health_after, 1e-3f);
    }
    EXPECT_EQ(hit_info().fraction, 65535) << "a sender that sets no scale deals the whole power";
}

TEST_F(monster_body, the_move_mode_is_saved_and_a_bad_one_loads_as_automatic)
{
    // The modes 0 to 2 come back as they were saved and log nothing. Both 3, the first value past
    // the range, and 200 load as 0 and log one line.
    const struct {
        u8 saved;
        u8 loaded;
        u32 lines;
    } cases[] = {{2, 2, 0}, {1, 1, 0}, {0, 0, 0}, {3, 0, 1}, {200, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.saved));
        // The field is written directly, because vs_move_mode() refuses a bad mode and such a
        // value could not be saved through it.
        body->vs_mmode = c.saved;
        const vfx::bytes bytes = vfx::archive_bytes(0, [&](u_archive& out) { body->save_active(out); });
        // Set to 0 in between, so a 1 or a 2 found after loading has to come from the archive.
        body->vs_mmode = 0;
        support::log_capture log;
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        body->load_active(*in, 1);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(body->vs_mmode, c.loaded);
        EXPECT_EQ(log.count("saved move mode"), c.lines);
        if (c.loaded == 2) {
            // Loading does more than fill the field: mode 2 also writes its 1.0 into the animation
            // table.
            EXPECT_EQ(passive(), 1.0f) << "applied at once";
        }
    }
}

// ---- the records ------------------------------------------------------------------------

vfx::monster_fields sample_fields()
{
    // The values are chosen to be told apart when they are read back. The cooldown of 1234 serves
    // the tests of the longer records as well: if it arrives, the monster's part was read in step
    // before the kind's own fields begin.
    vfx::monster_fields f;
    f.group_behavior = true;
    f.dbg_show_role = true;
    f.orbit_radius = 7;
    f.approach_delta = 90;
    f.revolve_delta_min = 180;
    f.revolve_delta_max = 45;
    f.group_model_type = 2;
    f.vulnerable_motions = {"attack_0", "attack_1"};
    f.vulnerable_bones = {"head"};
    f.vulnerability_factor = 3;
    f.throw_weapon_locator = "throw_weapon_locator";
    f.throw_weapon_force_dir = true;
    f.crit_cooldown = 1234;
    return f;
}

TEST(monster_records, the_monsters_fields_read_in_order_and_write_back_the_same_bytes)
{
    const vfx::bytes bytes = vfx::monster_static_record({.caption = "DARK"}, {}, sample_fields());
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    monster::static_params record;
    // The version stands in front of the record and is read by the caller, then handed to load().
    // The same holds for saving, where the caller writes it first.
    const u16 version = in->r_u16(0, "version");
    record.load(*in, version);
    EXPECT_FALSE(in->failed());
    EXPECT_TRUE(record.group_behavior);
    EXPECT_FALSE(record.dbg_pacifist);
    EXPECT_TRUE(record.dbg_show_role);
    EXPECT_FLOAT_EQ(record.orbit_radius, 7);
    // The 90 degrees of the sample become half of pi, and the 180 of the next line become pi.
    EXPECT_FLOAT_EQ(record.approach_delta, 3.1415927f / 2) << "degrees on file, radians here";
    EXPECT_FLOAT_EQ(record.revolve_delta_min, 3.1415927f);
    EXPECT_EQ(record.group_model_type, 2u);
    ASSERT_EQ(record.vulnerable_motions.size(), 2u);
    EXPECT_EQ(record.vulnerable_motions[1], str_shared("attack_1"));
    ASSERT_EQ(record.vulnerable_bones.size(), 1u);
    EXPECT_FLOAT_EQ(record.vulnerability_factor, 3);
    EXPECT_EQ(record.throw_weapon_locator, str_shared("throw_weapon_locator"));
    EXPECT_TRUE(record.throw_weapon_force_dir);
    EXPECT_EQ(record.crit_cooldown, 1234u);

    // Saving has to turn the radians back into degrees and keep the order of the fields, else the
    // bytes would differ from those read. Comparing whole buffers also covers the fields that are
    // not checked one by one.
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        record.save(out);
    });
    EXPECT_EQ(again, bytes);
}

TEST(monster_records, the_lurkers_six_fields_follow_the_monsters)
{
    // Three of the six fields are given here. The others keep the writer's defaults, which is
    // where the 0.5 for the chance to change the lair comes from.
    const vfx::lurker_fields tail = {.lookout_timeout = 9000, .change_lair_dist = 12, .nolair_attack_chance = 0.125f};
    const vfx::bytes bytes = vfx::lurker_static_record({.caption = "LURKER"}, sample_fields(), tail);
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    lurker::static_params record;
    const u16 version = in->r_u16(0, "version");
    record.load(*in, version);
    EXPECT_FALSE(in->failed());
    // The last of the sample's monster fields is checked before the lurker's own: if the two parts
    // were out of step, it would be wrong as well.
    EXPECT_EQ(record.crit_cooldown, 1234u);
    EXPECT_EQ(record.lookout_timeout, 9000u);
    EXPECT_FLOAT_EQ(record.change_lair_dist, 12);
    EXPECT_FLOAT_EQ(record.change_lair_chance, 0.5f);
    EXPECT_FLOAT_EQ(record.nolair_attack_chance, 0.125f);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        record.save(out);
    });
    EXPECT_EQ(again, bytes);
}

TEST(monster_records, the_watchmans_fields_follow_the_monsters_and_its_avoid_cooldown_outlasts_the_avoid)
{
    // Degrees on file, radians in memory; a cooldown already the longest
    // saves back as it came.
    const vfx::watchman_fields tail = {.avoid_angle = 45, .avoid_cooldown = 3000, .fear_dhealth = 0.25f,
                                       .leader_can_be_attacker = 0.75f};
    const vfx::bytes bytes = vfx::watchman_static_record({.caption = "WATCHMAN"}, sample_fields(), tail);
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    watchman::static_params record;
    const u16 version = in->r_u16(0, "version");
    record.load(*in, version);
    EXPECT_FALSE(in->failed());
    // Nothing may be left over, so the watchman's record is read to its very end and not just
    // without an error.
    EXPECT_EQ(in->unread(), 0);
    EXPECT_EQ(record.crit_cooldown, 1234u);
    // The file's 45 degrees are a quarter of pi in memory.
    EXPECT_NEAR(record.avoid_angle, 0.7853982f, 1e-6f);
    // The cooldown of 3000 is already longer than the avoid's 2000 on the next line, so loading
    // leaves it alone. That is what allows the bytes to come out unchanged below.
    EXPECT_EQ(record.avoid_cooldown, 3000u);
    EXPECT_EQ(record.avoid_time, 2000u);
    EXPECT_FLOAT_EQ(record.fear_orbit_radius, 12);
    EXPECT_EQ(record.group_model_updated_time, 700u);
    EXPECT_FLOAT_EQ(record.leader_can_be_attacker, 0.75f);
    // The helper writes the version and then the record, the same frame that the writers produce,
    // so its result can be compared with them or read again.
    const auto saved = [](const watchman::static_params& r, u16 v) {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", v);
            r.save(out);
        });
    };
    EXPECT_EQ(saved(record, version), bytes);

    // The cooldown is raised to the avoid's time, then to its melee pause,
    // and saved raised.
    const struct {
        // The loaded cooldown is the largest of the three times. In the second row 500 is first
        // raised to 800 and then to 1200; in the third 2000 is above both and stays; in the fourth
        // the avoid's 3000 also beats the melee pause of 2000.
        u32 cooldown, melee, time, loaded;
    } raises[] = {{500, 400, 800, 800}, {500, 1200, 800, 1200}, {2000, 1200, 800, 2000}, {1000, 2000, 3000, 3000}};
    for (const auto& r : raises) {
        SCOPED_TRACE(r.cooldown);
        const vfx::bytes file = vfx::watchman_static_record(
            {}, {}, {.avoid_cooldown = r.cooldown, .avoid_melee_cooldown = r.melee, .avoid_time = r.time});
        u_archive_ptr from = reader_of(file);
        ASSERT_TRUE(from);
        watchman::static_params raised;
        const u16 v = from->r_u16(0, "version");
        raised.load(*from, v);
        EXPECT_EQ(raised.avoid_cooldown, r.loaded);
        // The raise goes one way: the melee pause itself is read as it stands in the file.
        EXPECT_EQ(raised.avoid_melee_cooldown, r.melee);
        const vfx::bytes resaved = saved(raised, v);
        u_archive_ptr back = reader_of(resaved);
        ASSERT_TRUE(back);
        watchman::static_params again;
        // The version is read while the arguments are worked out, before load() starts, so the
        // record's reader finds the archive just past it.
        again.load(*back, back->r_u16(0, "version"));
        // A second trip through the file ends at the same figure, so the raise does not grow with
        // repeated saving.
        EXPECT_EQ(again.avoid_cooldown, r.loaded);
    }
}

TEST(monster_records, the_amebas_explosive_bursts_and_blast_follow_the_monsters)
{
    vfx::ameba_fields tail;
    tail.explosive_params.sound_explode_ai_type = 9;
    tail.fire_tag = "spit";
    // In version 27 the cartridge's class is stored as a number and must come back unchanged. The
    // loop at the end of the test covers the older form with a name.
    tail.ammo_class = 0x1234;
    tail.cartridge.buck_shot = 4;
    tail.suicide_radius = 2.5f;
    tail.explosive.frags_num = 7;
    // A blast that loads as it stands (no interval or duration raised).
    tail.explosive.flame_interval = 256;
    tail.explosive.explode_duration_max = 1024;
    const vfx::bytes bytes = vfx::ameba_static_record({.version = 27, .caption = "AMEBA"}, sample_fields(), tail);
    u_archive_ptr in = reader_of(bytes);
    ASSERT_TRUE(in);
    ameba::static_params record;
    const u16 version = in->r_u16(0, "version");
    // The parts are read one after the other with nothing to mark their borders. A field too many
    // or too few in any of them would shift those behind it, and the zero unread bytes below would
    // fail.
    record.load(*in, version);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
    EXPECT_EQ(record.crit_cooldown, 1234u);
    EXPECT_EQ(record.explosive_params.sound_explode_ai_type, 9u);
    EXPECT_EQ(record.fire_tag, str_shared("spit"));
    // This name is not set above and comes from the writer's defaults.
    EXPECT_EQ(record.death_bone0, str_shared("head"));
    EXPECT_EQ(record.cartridge.ammo_class, 0x1234u);
    EXPECT_EQ(record.cartridge.buck_shot, 4);
    EXPECT_FLOAT_EQ(record.suicide_radius, 2.5f);
    EXPECT_EQ(record.explosive.frags_num, 7u);
    const vfx::bytes again = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        record.save(out);
    });
    EXPECT_EQ(again, bytes);

    // Up to version 26 the cartridge's class is named; an empty name is no
    // class.
    const struct {
        const char* name;
        u32 id;
    } named[] = {{"ammo_ameba", class_id_of("ammo_ameba")}, {"", 0xFFFFFFFF}};
    for (const auto& c : named) {
        SCOPED_TRACE(c.name);
        vfx::ameba_fields old_tail;
        // The older layout takes the name, so the field for the name is filled here and the number
        // is left alone.
        old_tail.ammo_class_name = c.name;
        const vfx::bytes file = vfx::ameba_static_record({.version = 26}, {}, old_tail);
        u_archive_ptr from = reader_of(file);
        ASSERT_TRUE(from);
        ameba::static_params old_record;
        old_record.load(*from, from->r_u16(0, "version"));
        EXPECT_FALSE(from->failed());
        // The name has to turn into the same id that class_id_of() gives for it, so a record in
        // the old form and one in the new end up with equal values.
        EXPECT_EQ(old_record.cartridge.ammo_class, c.id);
    }
}

TEST(monster_records, the_amebas_explosive_part_takes_its_blocks_of_the_record)
{
    lone_ameba lone;
    // The explosive part gets the addresses of two blocks inside the ameba's record and not copies
    // of them, as the comparison of pointers shows. The record must therefore live at least as
    // long as the body uses the part.
    lone.body->on_load_static_data();
    EXPECT_EQ(lone.body->explosive().params, &lone.record.explosive_params);
    EXPECT_EQ(lone.body->explosive().data, &lone.record.explosive);
}

TEST(monster_records, a_list_count_past_the_record_reads_no_names)
{
    // Both records have the same defaults and differ just in the list with one motion, so the
    // first byte that is not equal belongs to that list's count.
    const vfx::bytes bytes = vfx::monster_static_record({}, {}, {});
    const vfx::bytes head = vfx::monster_static_record({}, {}, {.vulnerable_motions = {"attack_0"}});
    // The list's count sits where the records with and without a motion
    // first differ; the damaged record ends just after a count that claims
    // more names than are left.
    size_t at = 0;
    // The search is bound by the shorter record's size and may run to its end, in which case the
    // assertion below stops the test.
    while (at < bytes.size() && bytes[at] == head[at])
        ++at;
    ASSERT_LT(at, bytes.size());
    // Two bytes are kept from the point of difference on, the count itself, and all that followed
    // is cut off.
    vfx::bytes damaged(head.begin(), head.begin() + long(at) + 2);
    // Read with the low byte first, FF 7F is 32767 names, and not one of them is there. The reader
    // has to notice this before it makes room for them or reads on.
    damaged[at] = 0xFF, damaged[at + 1] = 0x7F;
    u_archive_ptr in = reader_of(damaged);
    ASSERT_TRUE(in);
    monster::static_params record;
    support::log_capture log;
    record.load(*in, in->r_u16(0, "version"));
    // The damaged list stays empty, and so does the one after it, which has no bytes left at all.
    EXPECT_TRUE(record.vulnerable_motions.empty());
    EXPECT_TRUE(record.vulnerable_bones.empty());
    // At least one line is asked for and not exactly one, since more than one part of the record
    // may report the missing bytes.
    EXPECT_GE(log.count("!G monster record"), 1u);
}

} // namespace monster_cases

namespace monster_cases {

// One thread at a time makes objects of a kind: a second thread meeting a
// creation under way gets no object and a line; the same thread may nest.
TEST(monster_kinds, a_second_thread_creating_objects_of_a_kind_gets_none)
{
    // The guard is tried on its own, without a manager or any object being made.
    manager_user user;
    // The outer scope stays open to the end of the test, so the creation is still under way when
    // the second thread arrives.
    const manager_user::scope outer(user, CLSID_DARK);
    ASSERT_TRUE(outer.entered());
    {
        // The nested scope is closed again before the thread starts. Its end must not release the
        // outer one, or the second thread would get in.
        const manager_user::scope nested(user, CLSID_DARK);
        EXPECT_TRUE(nested.entered()) << "a creation nested on the same thread";
    }
    support::log_capture log;
    // Starts as true, so a false afterwards can only have been written by the thread.
    bool other_entered = true;
    std::thread other([&] {
        const manager_user::scope second(user, CLSID_DARK);
        other_entered = second.entered();
    });
    // The join comes before the flag and the log are read. It ensures that the thread has finished
    // and that its write to the flag is visible here.
    other.join();
    EXPECT_FALSE(other_entered);
    EXPECT_EQ(log.count("made on two threads at once"), 1);
}

} // namespace monster_cases

namespace monster_cases {

// The defaults save in every layout and load back whole.
TEST(monster_records, a_default_record_saves_and_loads_back_in_each_layout)
{
    // The options byte is passed to the writing archive and picks how the fields are laid out.
    for (u8 options : {u8(0x00), u8(0x01), u8(0x10)}) {
        SCOPED_TRACE(int(options));
        const monster::static_params defaults;
        const vfx::bytes bytes = vfx::archive_bytes(options, [&](u_archive& out) {
            out.w_u16(0, "version", "u16", 1);
            defaults.save(out);
        });
        // The reader gets the bytes alone and is not told the options, so it must find out the
        // layout from what was written.
        u_archive_ptr in = reader_of(bytes);
        ASSERT_TRUE(in);
        monster::static_params back;
        // The load has to get through without a failure. The field values are not compared here;
        // the tests above do that for filled records.
        back.load(*in, in->r_u16(0, "version"));
        EXPECT_FALSE(in->failed());
    }
}

} // namespace monster_cases
