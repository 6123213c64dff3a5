// Motion prefetch through a running streaming server over packed content:
// requests by id, name, collection and substitution, the pass with and
// without unloading, refused files, and the set emptied.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "animation/animation_fixtures.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "core/fs/streaming.h"
#include "models/model_writer.h"

namespace {

// The fixture writes one file for each of these names, so they are the ones a test can ask of
// "pbody". The lists the tests expect are in id order, which within one folder is the order of the
// names and not of this list: "m0" comes between "idle" and "walk".
const std::vector<std::string> prefetch_motions = {"idle", "walk", "run", "m0", "m1", "jump0", "bad"};

// The name of the i-th motion of "pfm": n100, n101, ...
std::string many_name(u32 i)
{
    char name[16];
    // The largest u32 has ten digits, so with the "n" and the ending zero at most 12 of the 16
    // bytes are used. For i from 0 to 149 the number keeps three digits, n100 to n249, so sorting
    // the names gives the order of i, which the test over "many" counts on.
    std::snprintf(name, sizeof name, "n%u", 100 + i);
    return name;
}

// Skeletons "pbody" (the motions above in "pf", packed; "bad" carries
// another crc; the collections "stand" (idle, walk, idle), "loop" (itself
// and m1)) and "other" (idle and walk in "pf2"); the model "pbody" plays
// run as jump0.
class motion_prefetch : public animation_test::packed_content {
protected:
    // The content is packed before the manager is asked for anything, because the model and
    // skeletons at the end are read from it. The server is initialized before g_streamer points to
    // it, so code that goes through the pointer finds a running one. Checks here are EXPECT: a
    // fatal gtest assertion returns from its function and cannot stand in a constructor.
    motion_prefetch()
    {
        vfx::skeleton_file body = vfx::demo_body_skeleton();
        body.motions = "pf";
        // Resolving "stand" has to cope with a repeated member and resolving "loop" has to end
        // although the collection contains itself.
        body.collections = {{"stand", "pf", {{"idle", 1.0f}, {"walk", 1.0f}, {"idle", 1.0f}}},
                            {"loop", "pf", {{"loop", 1.0f}, {"m1", 1.0f}}}};
        vfx::skeleton_file other = vfx::demo_body_skeleton();
        other.motions = "pf2";
        vfx::model_file model;
        model.skeleton_name = "pbody.skeleton";
        model.substitutions = {{"run", "jump0"}};
        std::vector<vfx::content_file> files = {{"content\\meshes\\pbody.skeleton.bin", vfx::skeleton_bytes(body)},
                                                {"content\\meshes\\other.skeleton.bin", vfx::skeleton_bytes(other)},
                                                {"content\\meshes\\pbody.model", vfx::model_bytes(model)}};
        for (const std::string& name : prefetch_motions) {
            vfx::motion_file m = vfx::demo_motion(name == "walk");
            if (name == "bad")
                m.crc ^= 1;
            files.push_back({"content\\motions\\pf\\" + name + ".m2", vfx::motion_file_bytes(m), true});
        }
        for (const char* name : {"idle", "walk"})
            files.push_back({std::string("content\\motions\\pf2\\") + name + ".m2",
                             vfx::motion_file_bytes(vfx::demo_motion(false))});
        // "many": more motions in "pfm" than one streaming item takes, the
        // last of another crc, then the two of "pf2".
        vfx::skeleton_file many = vfx::demo_body_skeleton();
        // Two folders in one set: ids run through the first and then the second, so n100 to n249
        // take 0 to 149, "idle" takes 150 and "walk" 151.
        many.motions = "pfm,pf2";
        files.push_back({"content\\meshes\\many.skeleton.bin", vfx::skeleton_bytes(many)});
        for (u32 i = 0; i < many_motions; ++i) {
            vfx::motion_file m = vfx::demo_motion(i % 2 != 0);
            if (i + 1 == many_motions)
                m.crc ^= 1;
            files.push_back({"content\\motions\\pfm\\" + many_name(i) + ".m2", vfx::motion_file_bytes(m), true});
        }
        pack(files);
        manager.clean(true);
        manager.mpf_begin();
        server.initialize();
        g_streamer = &server;
        // The local model_file has the same name as the member, so this-> is needed to reach the
        // handle that the tests use.
        this->model = manager.create_model_def(str_shared("pbody"), {}, 1);
        EXPECT_NE(this->model, nullptr);
        skeleton = this->model->skeleton;
        second = manager.create_skeleton_def(str_shared("other"), {}, 1);
        EXPECT_NE(second, nullptr);
    }
    ~motion_prefetch() override
    {
        // The pass is finished before the server is destroyed, so that no motion is still on its
        // way into a slot when its server goes.
        manager.mpf_prefetch_sync();
        server.destroy();
        g_streamer = nullptr;
        // The handles are emptied by hand because members are destroyed only after this body has
        // run, which would be later than the clean below; until then they would still hold the
        // model and both skeletons.
        model = nullptr;
        skeleton = nullptr;
        second = nullptr;
        manager.mpf_begin();
        manager.clean(true);
    }

    uskeleton::motion_id id(const char* name) const { return skeleton->motions->find(str_shared(name)); }
    // The name has to be in the set of "pbody": find answers no_id for a name it does not know,
    // and the result is used directly as an index.
    uskeleton::motion* slot(const char* name) const { return skeleton->motions->motions[id(name)].first; }
    // The names of the loaded motions of a skeleton, in id order.
    static std::vector<std::string> loaded(const gtl::intrusive_ptr<uskeleton::skeleton_value>& s)
    {
        std::vector<std::string> names;
        // Call this only after a pass has been synced. It also checks each slot it visits for the
        // streaming marker, so a test that compares the list proves at the same time that no load
        // was left half done.
        for (const auto& m : s->motions->motions) {
            EXPECT_NE(m.first, uskeleton::motions_value::in_flight()) << "a slot kept the marker";
            if (m.first)
                names.push_back(m.second.c_str());
        }
        return names;
    }

    static constexpr u32 many_motions = 150;

    // This refers to the one manager that skeletons() hands out, not to a manager of the fixture's
    // own. What a test leaves in it would reach the next test, hence the clean in both the
    // constructor and the destructor.
    skeleton_manager_impl& manager = skeletons();
    streaming::server server;
    gtl::intrusive_ptr<uskeleton::model_value> model;
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton;
    gtl::intrusive_ptr<uskeleton::skeleton_value> second;
};

TEST_F(motion_prefetch, streams_each_requested_motion_once_and_frees_the_rest)
{
    // Two requests through the skeleton and one through its model name the same slot, and no_id
    // names none, so the four calls must come down to one load.
    manager.mpf_request(skeleton, id("walk"));
    manager.mpf_request(skeleton, id("walk"));
    manager.mpf_request(model, id("walk"));
    manager.mpf_request(skeleton, uskeleton::no_id);
    manager.mpf_prefetch_begin(true);
    EXPECT_EQ(slot("walk"), uskeleton::motions_value::in_flight()) << "streaming";
    manager.mpf_prefetch_sync();
    EXPECT_TRUE(server.empty());
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"walk"}));
    EXPECT_EQ(slot("walk")->bone_count, skeleton->motions->bone_count);
    EXPECT_TRUE(manager.prefetch_ids().size() == 0 && manager.prefetch_names().size() == 0);

    // Kept while requested (not streamed again), freed with unload once not.
    uskeleton::motion* walk = slot("walk");
    // Comparing the pointer and not only the name shows that the resident motion was kept. In the
    // last pass m0 alone is requested, and idle and walk still stay, because false leaves
    // unrequested motions in place.
    manager.mpf_request(skeleton, id("walk"));
    manager.mpf_request(skeleton, id("idle"));
    manager.mpf_prefetch(true);
    EXPECT_EQ(slot("walk"), walk);
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"idle", "walk"}));
    manager.mpf_request(skeleton, id("m0"));
    manager.mpf_prefetch(false);
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"idle", "m0", "walk"})) << "nothing freed without unload";
}

TEST_F(motion_prefetch, motions_of_several_items_and_folders_land_each_in_its_slot)
{
    const gtl::intrusive_ptr<uskeleton::skeleton_value> many = manager.create_skeleton_def(str_shared("many"), {}, 1);
    ASSERT_NE(many, nullptr);
    const uskeleton::motions_value& set = *many->motions;
    ASSERT_EQ(set.motions.size(), many_motions + 2);
    for (u32 id = 0; id < set.motions.size(); ++id)
        manager.mpf_request(many, uskeleton::motion_id(id));
    manager.mpf_prefetch(true);
    EXPECT_TRUE(server.empty());
    std::vector<std::string> expected;
    // The bound stops at i = 148, so n100 to n248 are expected and n249, the file with the changed
    // crc, is not.
    for (u32 i = 0; i + 1 < many_motions; ++i)
        expected.push_back(many_name(i));
    expected.push_back("idle");
    expected.push_back("walk");
    EXPECT_EQ(loaded(many), expected) << "every file but the one of another crc";
    // Each slot holds its own file: walks and idles alternate in "pfm".
    for (u32 i = 0; i + 1 < many_motions; ++i) {
        // Each motion is found by name and compared with one of the same parity: n105 has to end
        // at the same frame as n101, n106 at the same frame as n100.
        const uskeleton::motion* own = set.motions[set.find(str_shared(many_name(i).c_str()))].first;
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->last_frame(), set.motions[set.find(str_shared(i % 2 ? "n101" : "n100"))].first->last_frame())
            << i;
    }
}

TEST_F(motion_prefetch, empty_lists_free_everything_only_with_unload)
{
    manager.mpf_request(skeleton, id("run"));
    manager.mpf_request(second, u16(0));
    manager.mpf_prefetch(true);
    ASSERT_EQ(loaded(skeleton).size(), 1u);
    // The pass before has used up the requests, so this one and the next run on empty lists and
    // differ only in the unload argument.
    manager.mpf_prefetch(false);
    EXPECT_EQ(loaded(skeleton).size(), 1u);
    EXPECT_EQ(loaded(second).size(), 1u);
    manager.mpf_prefetch(true);
    EXPECT_TRUE(loaded(skeleton).empty());
    EXPECT_TRUE(loaded(second).empty()) << "every registered skeleton";
}

TEST_F(motion_prefetch, resolve_names_collections_and_substitutions_on_every_skeleton)
{
    manager.mpf_request(str_shared("stand"));  // idle, walk (idle twice)
    manager.mpf_request(str_shared("loop"));   // contains itself; m1
    manager.mpf_request(str_shared("run"));    // brings jump0 in
    manager.mpf_request(str_shared("nobody"));
    manager.mpf_request(str_shared());
    manager.mpf_prefetch(true);
    // "stand" gives idle and walk, "loop" gives m1, and "run" gives itself and, through the
    // model's substitution, jump0. The unknown and the empty name add nothing.
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"idle", "jump0", "m1", "run", "walk"}));
    EXPECT_EQ(loaded(second), (std::vector<std::string>{"idle", "walk"})) << "its own 'stand'";

    manager.mpf_request(str_shared("$any"), str_shared("walk"));
    manager.mpf_request(str_shared("pbody"), str_shared("loop"));
    manager.mpf_prefetch(true);
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"m1", "walk"}));
    EXPECT_EQ(loaded(second), (std::vector<std::string>{"walk"})) << "a '$' skeleton asks every skeleton";
}

TEST_F(motion_prefetch, load_at_once_on_a_thread_that_does_not_commit_the_server)
{
    manager.mpf_request(skeleton, id("m0"));
    std::thread loading([&] { manager.mpf_prefetch(true); });
    // The join comes before the checks, so they do not race with the loading, and the pass must
    // have finished on that thread without help from this one.
    loading.join();
    EXPECT_TRUE(server.empty()) << "nothing was queued";
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"m0"}));
}

TEST_F(motion_prefetch, destroy_streamed_files_of_another_bone_set)
{
    manager.mpf_request(skeleton, id("bad"));
    manager.mpf_request(skeleton, id("idle"));
    manager.mpf_prefetch(true);
    EXPECT_EQ(loaded(skeleton), (std::vector<std::string>{"idle"})) << "bad carries another crc";
    EXPECT_EQ(skeleton->motions->resident(id("bad")), nullptr);
}

TEST_F(motion_prefetch, substitutions_of_script_models_and_the_sets_emptied)
{
    manager.mpf_request_int();
    manager.mpf_prefetch(true);
    EXPECT_TRUE(loaded(skeleton).empty()) << "no script asked for pbody, no twisters";

    manager.mpf_request(skeleton, id("idle"));
    manager.mpf_prefetch(true);
    // The count is checked to be above zero first, otherwise the zero after clearing would prove
    // nothing. Clearing also has to empty the lookup by name, or find would return an id with no
    // slot behind it.
    const u32 count = skeleton->motions->motions.size();
    ASSERT_GT(count, 0u);
    manager.clear_motions_data(skeleton->motions.get());
    EXPECT_EQ(skeleton->motions->motions.size(), 0u);
    EXPECT_EQ(skeleton->motions->find(str_shared("idle")), uskeleton::no_id);
    manager.clear_motions_data(nullptr);
}

} // namespace
