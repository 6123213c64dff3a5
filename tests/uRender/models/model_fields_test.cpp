// Render models in archives: stored by name, made again by the renderer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "support/default_services.h"
#include "uRender/front/server.h"
#include "uRender/models/model_fields.h"

using namespace archive_test;
using archive_def::key_crc;

namespace {

// Saves models to an archive with w_model_ and loads them with r_model_, while a test renderer in
// g_render records what it is asked to make. Only the name goes through the archive, so a loaded
// model is a new object from model_create. An empty name stands for no model and is settled
// without asking the renderer.
class test_model final : public urender::model {
public:
    explicit test_model(const char* name) : m_name(name) {}
    const str_shared& name() const override { return m_name; }
    uskeleton::skeleton* control() override { return nullptr; }

private:
    str_shared m_name;
};

archive_fields::model_ptr make_model(const char* name)
{
    return archive_fields::model_ptr(new test_model(name));
}

struct model_request {
    std::string name;
    bool reader;
    u32 flags;
};

class test_render final : public urender::server {
public:
    gtl::intrusive_ptr<urender::model> model_create(const str_shared& name,
                                                    const gtl::intrusive_ptr<vfs::ireader>& reader,
                                                    u32 flags) override
    {
        // Recorded before the check for "missing", so a request that fails is counted as well.
        requests.push_back({name.c_str(), reader.get() != nullptr, flags});
        if (std::string(name.c_str()) == "missing")
            return nullptr;
        return make_model(name.c_str());
    }
    std::vector<model_request> requests;
};

class ModelFields : public ::testing::Test {
protected:
    void SetUp() override { g_render = &render; }
    // The renderer is a member of the fixture, so g_render must stop pointing at it before the
    // fixture is destroyed.
    void TearDown() override { g_render = support::default_render; }

    test_render render;
};

TEST_F(ModelFields, ModelsAreMadeByTheRenderer)
{
    const bytes data = write_archive(0x34, [&](u_archive& out) {
        w_model_(out, 0, "visual", "ref_model", make_model("props\\barrel"));
        w_model_(out, 0, "visual", "ref_model", {});
        w_model_(out, 0, "visual", "ref_model", make_model("missing"));
    });
    reading in(data);
    // The reads follow the order of the writes: a real name, no model, and a name the renderer
    // refuses.
    const archive_fields::model_ptr barrel = r_model_(*in, 0, "visual");
    ASSERT_TRUE(barrel);
    EXPECT_STREQ(barrel->name().c_str(), "props\\barrel");
    EXPECT_FALSE(r_model_(*in, 0, "visual")) << "an empty name";
    EXPECT_FALSE(r_model_(*in, 0, "visual")) << "the renderer cannot make it";
    // Three models were read but only two names were asked for, barrel and missing.
    ASSERT_EQ(render.requests.size(), 2u) << "an empty name never reaches the renderer";
    EXPECT_EQ(render.requests[0].name, "props\\barrel");
    EXPECT_FALSE(render.requests[0].reader);
    EXPECT_EQ(render.requests[0].flags, 1u);
}


TEST_F(ModelFields, NoModelWritesTheEmptyString)
{
    // After the archive's first byte the empty name takes one zero byte; with key_crc it takes
    // four.
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_model_(out, 0, "m", "ref_model", {}); }), (bytes{0x10, 0x00}));
    EXPECT_EQ(write_archive(0x10, [](u_archive& out) { w_model_(out, key_crc, "m", "ref_model", {}); }),
              (bytes{0x10, 0, 0, 0, 0}));
}

} // namespace
