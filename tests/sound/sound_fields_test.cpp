// Sounds in archives: stored by the name of their definition, bound again
// by the sound manager.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "support/default_services.h"

using namespace archive_test;

namespace {

// Knows the single name "door_open" and notes each name it is asked for, so a test can tell a name
// that was not found from one that was not asked about.
class test_sounds final : public support::recording_sound {
public:
    void create(usound::sound& sound, const str_shared& name) override
    {
        requests.push_back(name.c_str());
        sound.id = 0;
        if (std::string(name.c_str()) == "door_open") {
            sound.id = 42;
            sound.definition = definition.get();
        }
    }
    std::vector<std::string> requests;
    gtl::intrusive_ptr<usound::handle_def> definition{new usound::handle_def};
};

class SoundFields : public ::testing::Test {
protected:
    // The sound manager is reached through a global, so TearDown puts the default back even when a
    // check has failed.
    void SetUp() override { g_sound = &sounds; }
    void TearDown() override { g_sound = support::default_sound; }

    test_sounds sounds;
};

TEST_F(SoundFields, SoundsAreBoundByTheSoundManager)
{
    const bytes data = image().u8v(0x10).text("door_open").text("").text("no_such_sound").get();
    reading in(data);
    // The three reads take the three names in the order they were written.
    const usound::sound door = r_sound(*in, 0, "snd");
    EXPECT_EQ(door.id, 42u);
    EXPECT_EQ(door.definition.get(), sounds.definition.get());
    // The empty name does not reach the manager, which is why requests holds two names and not
    // three.
    const usound::sound nothing = r_sound(*in, 0, "snd");
    EXPECT_EQ(nothing.id, 0u);
    const usound::sound unknown = r_sound(*in, 0, "snd");
    EXPECT_EQ(unknown.id, 0u);
    EXPECT_EQ(unknown.definition.get(), nullptr);
    EXPECT_EQ(sounds.requests, (std::vector<std::string>{"door_open", "no_such_sound"}));

    // With the default service even "door_open" stays unbound.
    g_sound = support::default_sound;
    reading without_service(data);
    EXPECT_EQ(r_sound(*without_service, 0, "snd").id, 0u);
}

} // namespace
