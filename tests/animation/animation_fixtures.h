#pragma once
// Shared by the skeleton and motion tests: loading a skeleton or a motion
// from the writers' bytes, a packed content root that the engine's file
// system lists motion folders from, and a skeleton manager that records
// what the loader asks of it. Tests run on one thread.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "animation/manager/skeleton_manager.h"
#include "animation/motion/motion.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "models/motion_writer.h"
#include "formats/package_writer.h"
#include "models/skeleton_writer.h"
#include "animation/manager/skeleton_manager.h"
#include "animation/manager/skeleton_manager_impl.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"
#include "uRender/models/model.h"

namespace animation_test {

using skeleton_ptr = gtl::intrusive_ptr<uskeleton::skeleton_value>;

// A definition named `name` loaded from the bytes; `loaded` is load's answer.
inline skeleton_ptr load_skeleton(const vfx::bytes& data, bool& loaded, const char* name = "test_body")
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(data.data(), s32(data.size())));
    archive_ptr in = create_archive_stream(reader);
    skeleton_ptr skeleton(new uskeleton::skeleton_value);
    skeleton->name = name;
    loaded = in && skeleton->load(*in);
    return skeleton;
}

// The motion of the file's bytes, or null.
inline uskeleton::motion* load_motion(const vfx::bytes& data, const char* name = "test_motion")
{
    vfs::reader_base in(data.data(), s32(data.size()));
    return uskeleton::motion::create(in, name, nullptr, false);
}

// Records the prefetch requests and facial definitions asked of it while
// it is g_skeleton.
class recording_skeletons final : public skeleton_manager {
public:
    recording_skeletons() : m_previous(g_skeleton) { g_skeleton = this; }
    ~recording_skeletons() override { g_skeleton = m_previous; }

    using skeleton_manager::mpf_request;
    void mpf_request(const str_shared& skeleton, const str_shared& motion) override
    {
        requests.emplace_back(skeleton.c_str(), motion.c_str());
    }
    void create_fx_def(const str_shared& actor, uskeleton::skeleton_value&) override
    {
        actors.emplace_back(actor.c_str());
    }

    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> actors;

private:
    skeleton_manager* m_previous;
};

// A content root with one package, made the engine's file system for the
// test's life.
class packed_content : public ::testing::Test {
protected:
    packed_content() { vfs::set_bundle_folder(m_folder.path().c_str()); }
    ~packed_content() override
    {
        if (vfs::registry_exists())
            vfs::registry_destroy();
        vfs::set_bundle_folder(m_saved_bundle.c_str());
    }

    // Packs the files (paths with '\') and makes the registry again.
    void pack(const std::vector<vfx::content_file>& files)
    {
        vfx::package_writer writer(m_folder.path());
        ASSERT_TRUE(writer.write_base({{"content0", {}, files}})) << writer.error();
        if (vfs::registry_exists())
            vfs::registry_destroy();
        (void)vfs::registry();
    }

    support::temp_folder m_folder;
    const std::string m_saved_bundle = vfs::bundle_folder();
};

// The demo content, packed, as the program is started on it.
class packed_demo : public packed_content {
protected:
    packed_demo()
    {
        EXPECT_TRUE(support::write_packed_demo_content(m_folder.path()));
        if (vfs::registry_exists())
            vfs::registry_destroy();
        (void)vfs::registry();
    }
};

// The demo content, packed once for the whole suite and made the engine's
// file system until the suite ends: for suites whose every test reads the
// same models.
class packed_demo_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_saved_bundle = new std::string(vfs::bundle_folder());
        s_folder = new support::temp_folder;
        ASSERT_TRUE(support::write_packed_demo_content(s_folder->path()));
        vfs::set_bundle_folder(s_folder->path().c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
        (void)vfs::registry();
    }
    static void TearDownTestSuite()
    {
        if (vfs::registry_exists())
            vfs::registry_destroy();
        vfs::set_bundle_folder(s_saved_bundle->c_str());
        delete s_folder;
        delete s_saved_bundle;
    }

private:
    static inline support::temp_folder* s_folder = nullptr;
    static inline std::string* s_saved_bundle = nullptr;
};

// A render model around one instance of the skeletal model `name`,
// destroyed through the manager as the renderer's skeletal models do.
class control_model : public urender::model {
public:
    explicit control_model(const char* name) : m_name(name)
    {
        uskeleton::control_params params;
        params.flags = 1;
        m_skeleton = skeletons().create_control(m_name, {}, &params);
    }
    ~control_model() override { skeletons().destroy_control(m_skeleton); }
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return m_skeleton; }

private:
    str_shared m_name;
    uskeleton::skeleton* m_skeleton = nullptr;
};

// One of the demo model, counted.
class demo_body_model final : public control_model {
public:
    demo_body_model() : control_model("demo_body") { ++live; }
    ~demo_body_model() override { --live; }
    // How many exist.
    static inline std::atomic<int> live{0};
};

} // namespace animation_test
