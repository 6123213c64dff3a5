// The engine object's services over packed content: the language list of
// "content\config.bin" read at creation, language switches whose string
// tables the streaming server loads, the configuration chunks, and the
// first-start question.
//
// The engine is created once per process (by the first test that runs) on
// content that every test writes alike, since it keeps "content\config.bin"
// open from its first use; a test environment destroys it at the end.

#include "engine_fixture.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "formats/content_writers.h"
#include "core/fs/os_file.h"
#include "core/fs/streaming.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "support/plain_game.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/services/stable.h"

namespace {

using namespace engine_test;
using package_test::content_root;

// The two chunks differ in length and in content, so a reader opened on the wrong one cannot
// compare equal.
const package_test::bytes table_bytes = {1, 2, 3, 4, 5};
const package_test::bytes chunk0_bytes = {9, 9};

// Builds a table with the single key "$hello". The text differs by language, so hello() tells
// which table is installed.
vfx::content_file stable_file(const char* language, const char* hello)
{
    const std::string path = std::string("content\\localization\\stable_") + language + ".lng";
    return {path, vfx::lng_file({{"$hello", hello}}), false};
}

class engine_content : public engine_fixture_t<content_root> {
protected:
    void SetUp() override
    {
        engine_fixture_t<content_root>::SetUp();
        vfx::chunk_file config;
        // Out of id order, with one disabled record, so the list must be sorted.
        config.chunk(vfx::config_chunk_id("content\\scripts\\language_type.bin"),
                     vfx::language_table({{"de", 7, true}, {"xx", 3, false}, {"en", 2, true}, {"jp", 9, true}}));
        config.chunk(vfx::config_chunk_id("content\\scripts\\weapon_type.bin"), table_bytes);
        // Chunk 0 is what load_config returns when it is given no name.
        config.chunk(0, chunk0_bytes);
        const vfx::content_file files[] = {
            {"content\\config.bin", config.get(), false},
            stable_file("en", "Hello"),
            stable_file("de", "Hallo"),
            stable_file("jp", "Konnichiwa"),
            stable_file("xx", "Xello"),
        };
        // The files must be written and the content reloaded before the engine is created, because
        // creation reads the language list from them. A fatal failure here keeps the test body
        // from running.
        ASSERT_TRUE(writer.write_base({{"content0", {}, {std::begin(files), std::end(files)}}})) << writer.error();
        reload();

        // True for the first test of the process only. The string table service is set up before
        // the engine, the reverse of the order in which engine_environment ends them. Later tests
        // reuse the same engine and bring it back to English below.
        if (!engine.created()) {
            localization::stable::initialize();
            engine.create();
            engine.wait_for_stable();
            settle();
        }
        // Every test starts in English with no switch under way.
        engine.lang_text("en", false);
        settle();
        // settle() only brings a table in; this call installs it. If the last test ended in
        // English with nothing pending, there is nothing to install.
        engine.check_language_change();
        // The counters are cleared last because installing a table above can itself reload the
        // fonts and retranslate the HUD.
        render.font_reloads = 0;
        hud.retranslations = 0;
        log.clear();
    }

    // No table may still be read when the content root goes.
    void TearDown() override
    {
        settle();
        engine_fixture_t<content_root>::TearDown();
    }

    // Lets the streaming server finish and commit everything queued.
    static void settle()
    {
        // Both conditions are needed: a commit may have nothing to hand over while a request is
        // still being read, and an empty queue may still follow a commit that did some work. The
        // loop ends when a commit returns 0 and the queue is empty.
        while (g_streamer->commit(1 << 20) != 0 || !g_streamer->empty())
            threading::yield(0);
    }
    // Goes through g_stable, so it returns the text of the installed table and not that of the
    // language last asked for.
    static std::wstring hello()
    {
        wchar_t text[64];
        localization::g_stable->decode(localization::g_stable->translate(str_shared("$hello")), text, 64);
        return text;
    }
};

// Ends the engine that the first test created.
class engine_environment final : public ::testing::Environment {
public:
    void TearDown() override
    {
        // A test filter may leave out every engine_content test. The engine was then not created
        // and there is nothing to destroy.
        if (!engine.created())
            return;
        engine.destroy();
        localization::stable::destroy();
    }
};

// The initialiser registers the environment before main starts, which has to happen before the
// tests are run. GoogleTest takes ownership of the object, so it is not deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new engine_environment);

// ---- the language list ----

TEST_F(engine_content, create_reads_the_language_list_sorted_by_id)
{
    // The records were written with the ids 7, 3, 2, 9 and must come back as 2, 3, 7, 9. The
    // disabled "xx" stays in languages() and is missing from enabled_languages(), which keeps the
    // same order.
    std::vector<std::string> names, enabled;
    std::vector<u32> ids;
    for (const language_type_rec& record : engine.languages()) {
        names.push_back(record.name.c_str());
        ids.push_back(record.id);
    }
    for (const str_shared& name : engine.enabled_languages())
        enabled.push_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"en", "xx", "de", "jp"}));
    EXPECT_EQ(ids, (std::vector<u32>{2, 3, 7, 9}));
    EXPECT_EQ(enabled, (std::vector<std::string>{"en", "de", "jp"}));
    EXPECT_TRUE(engine.created());
    EXPECT_NE(engine.factory_create, nullptr);
}

// ---- language switches ----

TEST_F(engine_content, the_same_language_without_force_does_nothing)
{
    // Kept for comparing addresses only. The forced switch below replaces the table, so this
    // pointer must not be read through afterwards.
    localization::stable* installed = localization::g_stable;
    engine.lang_text("en", false);
    EXPECT_FALSE(engine.language_changing());
    EXPECT_TRUE(g_streamer->empty()) << "no table may be loaded again";

    engine.lang_text("en", true);
    EXPECT_TRUE(engine.language_changing());
    settle();
    engine.check_language_change();
    EXPECT_NE(localization::g_stable, installed) << "force reloads the table";
    EXPECT_EQ(localization::g_stable->language(), str_shared("en"));
    EXPECT_FALSE(engine.language_changing());
}

TEST_F(engine_content, an_unknown_or_disabled_language_is_refused)
{
    // "fr" is not in the list, "xx" is listed but disabled although its table file exists, and the
    // empty name matches no record. Force is set to show that it does not get round this check.
    for (const char* name : {"fr", "xx", ""}) {
        SCOPED_TRACE(name);
        engine.lang_text(name, true);
        EXPECT_TRUE(log.has((std::string("Unsupported language: ") + name).c_str()));
        EXPECT_EQ(engine.language(), str_shared("en"));
        EXPECT_FALSE(engine.language_changing());
        EXPECT_TRUE(g_streamer->empty());
    }
}

TEST_F(engine_content, the_table_arrives_and_is_installed_when_no_video_plays)
{
    // language() names the new choice at once, while g_stable keeps the old table until
    // check_language_change() installs the new one. language_changing() covers the time between.
    engine.lang_text("de", false);
    EXPECT_EQ(engine.language(), str_shared("de"));
    EXPECT_TRUE(engine.language_changing());
    EXPECT_FALSE(engine.japanese());
    settle();

    render.video = true;
    engine.check_language_change();
    EXPECT_EQ(localization::g_stable->language(), str_shared("en")) << "not while a video plays";
    EXPECT_TRUE(engine.language_changing());
    EXPECT_EQ(render.font_reloads, 0);

    render.video = false;
    // The HUD is reached through g_game, so a game has to be in place for the retranslation to be
    // counted. It is local to this test, and g_game is cleared right after the call.
    support::plain_game game;
    game.hud = &hud;
    g_game = &game;
    engine.check_language_change();
    g_game = nullptr;
    EXPECT_EQ(localization::g_stable->language(), str_shared("de"));
    EXPECT_EQ(hello(), L"Hallo");
    EXPECT_FALSE(engine.language_changing());
    EXPECT_EQ(render.font_reloads, 1);
    EXPECT_EQ(hud.retranslations, 1);

    engine.check_language_change();
    EXPECT_EQ(render.font_reloads, 1) << "installed once";
}

TEST_F(engine_content, japanese_raises_the_layout_flag)
{
    // The layout flag follows the chosen language, not the installed table: it rises before the
    // Japanese table has arrived, and falls below as soon as English is asked for. The English
    // table still on its way is left to the settle() in TearDown.
    engine.lang_text("jp", false);
    EXPECT_TRUE(engine.japanese());
    settle();
    engine.check_language_change();
    EXPECT_EQ(hello(), L"Konnichiwa");

    engine.lang_text("en", false);
    EXPECT_FALSE(engine.japanese());
}

// A table that was loaded and not installed is replaced, never leaked nor
// installed over the later choice.
TEST_F(engine_content, the_last_of_two_quick_switches_wins)
{
    // Here the second switch comes before the first load has been settled. In the second half the
    // German table has fully arrived, but was not installed, when English is chosen.
    engine.lang_text("de", false);
    engine.lang_text("jp", false);
    settle();
    engine.check_language_change();
    EXPECT_EQ(localization::g_stable->language(), str_shared("jp"));
    EXPECT_EQ(hello(), L"Konnichiwa");

    engine.lang_text("de", false);
    settle();
    engine.lang_text("en", false);
    settle();
    engine.check_language_change();
    EXPECT_EQ(localization::g_stable->language(), str_shared("en"));
    EXPECT_EQ(hello(), L"Hello");
}

// ---- configuration chunks ----

TEST_F(engine_content, a_chunk_name_is_lower_cased_in_place)
{
    for (const char* given : {"content\\scripts\\weapon_type.bin", "Content\\Scripts\\WEAPON_Type.BIN"}) {
        SCOPED_TRACE(given);
        // The name is rewritten in the caller's memory, so it has to be a writable array and not a
        // literal. Both spellings lead to the same chunk because the id is taken from the
        // lower-cased name.
        char name[64];
        std::strcpy(name, given);
        const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(name);
        EXPECT_STREQ(name, "content\\scripts\\weapon_type.bin");
        EXPECT_EQ(package_test::reader_bytes(chunk), table_bytes);
    }
}

TEST_F(engine_content, a_missing_chunk_gives_an_empty_reader_and_no_name_chunk_zero)
{
    // Callers recognise a missing chunk by its size of 0, since the reader itself is not null.
    char missing[] = "content\\scripts\\nothing.bin";
    const gtl::intrusive_ptr<vfs::ireader> none = engine.load_config(missing);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->size(), 0);

    char empty[] = "";
    EXPECT_EQ(package_test::reader_bytes(engine.load_config(empty)), chunk0_bytes);
    EXPECT_EQ(package_test::reader_bytes(engine.load_config(nullptr)), chunk0_bytes);
}

// ---- first start ----

TEST_F(engine_content, the_first_start_answer_is_kept_for_the_process)
{
    const std::string saved = core.user_data_folder();
    ASSERT_TRUE(core.set_user_data_folder(at("user/").c_str()));
    console()->set_config_name("user.cfg");

    // The user folder has not been created yet, so there is no user.cfg and the answer is yes. As
    // that answer is kept, no earlier test in the process may ask this question with other
    // settings.
    EXPECT_TRUE(engine.is_very_first_start());
    std::filesystem::create_directories(at("user"));
    package_test::write_os_file(at("user/user.cfg"), {'x', '\n'});
    // Makes sure the file can now be found, so that the second yes must come from the kept answer
    // and not from a failed lookup.
    ASSERT_TRUE(vfs::exist_safe("user.cfg"));
    EXPECT_TRUE(engine.is_very_first_start()) << "decided once, at the first question";

    // The core object is shared by the whole process, so later tests need the old folder back.
    core.set_user_data_folder(saved.c_str());
}

} // namespace
