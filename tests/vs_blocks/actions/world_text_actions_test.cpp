// The world-text blocks: the record's level data, the subtitle manager's
// list they put it in (once, taken out on deactivation and destruction, a
// text without a font never listed, a language change putting every one
// back), the price tag of an item (taken anew at a language change), and the
// leaderboard's line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "support/ascii_stable.h"
#include "block_round_trip.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/game/inventory_item.h"
#include "vs_blocks/actions/vs_world_text_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::loaded;

// An item that the game prices at 350 until the test changes it.
class priced_kind : public ref_test::world_object, public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    // Read from the field at each call, so a case can change the price and see when the tag asks
    // for it again.
    s32 get_price() const override { return price; }
    s32 price = 350;
    // This cast is how an object shows that it can be priced; the plain crate of the price case
    // does not offer it.
    inventory_item* dcast_inventory_item() override { return this; }
};
using priced_item = uobject_t<priced_kind, 0, 25>;

// The listed texts as the draw would show them (the table's texts of the
// tests' keys are the keys).
strings listed_texts()
{
    strings shown;
    // The cast down needs each listed text to be one of the text blocks, as those of these cases
    // are. The strings are copied, so the result outlives a change of the list.
    for (subtitle_manager::world_text* text : subtitle_manager::world_texts())
        shown.push_back(static_cast<vs::iaction_3d_text*>(text)->key.value().c_str());
    return shown;
}

class world_text_actions : public trigger_test::trigger_world {
protected:
    // The base is set up first. The echoed keys then stand as their own texts, which lets the
    // cases compare keys with what is shown.
    void SetUp() override
    {
        trigger_test::trigger_world::SetUp();
        for (const char* key : {"demo_label", "going"})
            table.echo(key);
    }
    support::ascii_stable table;
    // Links the pin to the object of `id` through a reference block added to the graph; the target
    // is set before the link is made.
    void aim(vs::pin_output& pin, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(pin, ref);
    }
};

TEST_F(world_text_actions, a_3d_text_is_listed_once_finishes_once_and_goes_on_deactivation_and_destruction)
{
    vfx::text_3d_settings settings;
    settings.key = "demo_label";
    auto& text = add(graph(), loaded<vs::action_3d_text>(vfx::text_3d_block(settings)));
    trigger_test::counter& finished = listen(text.finish);
    run(graph());
    EXPECT_EQ(trigger_test::pin_names(text), (strings{"in activate", "in deactivate", "out target", "out finish"}));
    // The queue is processed in each round, so the second activation arrives as one of its own and
    // meets a text already listed.
    for (int i = 0; i < 2; ++i) {
        text.activate();
        queue().process();
    }
    EXPECT_EQ(listed_texts(), (strings{"demo_label"})) << "activated twice, listed once";
    EXPECT_EQ(finished.count, 1) << "finish fires the first time only";
    EXPECT_TRUE(subtitle_manager::world_texts_changed());

    subtitle_manager::refresh_vs_text();
    EXPECT_EQ(listed_texts(), (strings{"demo_label"})) << "a language change puts it back";

    text.deactivate();
    queue().process();
    EXPECT_TRUE(listed_texts().empty());

    {
        // Stands outside any graph, so its life ends at the closing brace and only its destructor
        // can take the text out.
        vs::action_3d_text dying;
        dying.key = locale{str_shared("going")};
        dying.add_text();
        EXPECT_EQ(listed_texts(), (strings{"going"}));
    }
    EXPECT_TRUE(listed_texts().empty()) << "a block takes its text out as it dies";

    vs::action_3d_text fontless;
    fontless.font = str_shared();
    fontless.add_text();
    EXPECT_TRUE(listed_texts().empty()) << "a text without a font is never drawn";
}

TEST_F(world_text_actions, a_price_tag_shows_its_items_price_and_nothing_for_another_object)
{
    gtl::intrusive_ptr<priced_item> rifle(new priced_item);
    ASSERT_TRUE(registry->e_register(rifle.get(), 340));
    gtl::intrusive_ptr<ref_test::object> crate(new ref_test::object);
    ASSERT_TRUE(registry->e_register(crate.get(), 341));

    // The two tags are built from the same record and differ only in what their pins are aimed at,
    // so the missing second line comes from the crate.
    auto& tag = add(graph(), loaded<vs::action_wpn_price>(vfx::weapon_price_block({})));
    auto& wrong = add(graph(), loaded<vs::action_wpn_price>(vfx::weapon_price_block({})));
    aim(tag.weapon_entity, 340);
    aim(wrong.weapon_entity, 341);
    run(graph());
    EXPECT_EQ(trigger_test::pin_names(tag),
              (strings{"in activate", "in deactivate", "out target", "out finish", "out weapon entity"}));
    tag.activate();
    wrong.activate();
    queue().process();
    EXPECT_EQ(listed_texts(), (strings{"350"})) << "a crate has no price";
    rifle->price = 400;
    // A new price alone changes nothing: the listed text is the one made at activation, and it is
    // made again only when the text is put back into the list.
    EXPECT_EQ(listed_texts(), (strings{"350"})) << "the price is taken when the text is listed";
    subtitle_manager::retranslate();
    EXPECT_EQ(listed_texts(), (strings{"400"})) << "a language change lists every text anew";
    tag.deactivate();
    queue().process();
    EXPECT_TRUE(listed_texts().empty());
}

TEST(world_text_lines, the_leaderboards_line_puts_the_label_and_the_score_in_the_asked_order)
{
    struct row {
        const char* label;
        const char* number;
        u8 align;
        u32 limit;
        const char* line;
    };
    // An align of 1 puts the label first and 0 the number. The limit cuts the label and never the
    // number: with 5 characters and "123", 5 - 3 = 2 are left for the label, "ab123". A limit of 2
    // is already less than the number, so the label goes altogether and "123" stays whole.
    const row rows[] = {
        {"Score: ", "-42", 1, 2048, "Score: -42"},
        {" points", "-42", 0, 2048, "-42 points"},
        {"", "0", 1, 2048, "0"},
        {"abcdef", "123", 1, 5, "ab123"},
        {"abcdef", "123", 0, 2, "123"},
    };
    for (const row& r : rows)
        EXPECT_EQ(std::string(vs::leaderboard_line(str_shared(r.label), str_shared(r.number), r.align, r.limit).c_str()),
                  r.line)
            << r.label << " " << r.number;
}

// Were the finished line kept as the label, the second pass would put the score "0" behind a label
// "0" and show "00".
TEST(world_text_lines, a_board_without_a_label_shows_the_score_alone_on_every_activation)
{
    vs::action_3d_leaderboard board;
    for (int i = 0; i < 2; ++i) {
        board.add_text();
        EXPECT_EQ(listed_texts(), (strings{"0"}));
        board.on_activate();
        EXPECT_EQ(listed_texts(), (strings{"0"})) << "the former line never becomes the label";
    }
    // The list of texts is shared by all the cases, so the board's line is taken out before the
    // next one looks at it.
    board.remove_text();
}

TEST(world_text_blocks, level_data_reads_back_to_the_same_bytes_with_and_without_field_tags)
{
    // Most values are picked to differ from plain ones, such as an offset of 40000 and an
    // alignment of 0xFF, so that a field skipped or read at the wrong width shows in the bytes.
    // The same settings serve all three blocks, which share this part of the record.
    vfx::text_3d_settings odd;
    odd.offset = {1, -2, 40000};
    odd.rotation = 90;
    odd.key = "demo_label";
    odd.size = 1500;
    odd.h_alignment = 0xFF;
    odd.color = {0, 1, 0, 0.5f};
    odd.bone = "locator_center";
    odd.flags0 = 0x7;
    action_test::reads_back<vs::action_3d_text>(vfx::text_3d_block(odd));
    action_test::reads_back<vs::action_wpn_price>(vfx::weapon_price_block(odd));
    action_test::reads_back<vs::action_3d_leaderboard>(vfx::leaderboard_3d_block(odd, "board_label", true, 1));

    vs::action_3d_text text;
    archive_test::reading in(vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, vfx::text_3d_block(odd)); }));
    text.load_dynamic(*in, 20);
    // The record holds 90 degrees: 90 * pi / 180 = 1.5707964.
    EXPECT_FLOAT_EQ(text.rotation, 1.5707964f) << "held in radians";
    // Alpha is the top byte: 0.5 * 255 = 127.5 goes up to 128, 0x80. Green at 1 gives 0xFF, and
    // the two zero channels give 00.
    EXPECT_EQ(text.color, 0x8000FF00u);
    EXPECT_EQ(text.font_mode(), 6u);
    EXPECT_TRUE(text.forward_pass());
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { text.save_3d_text(out); });
    vs::action_3d_text again;
    archive_test::reading back(saved);
    EXPECT_TRUE(again.load_3d_text(*back));
    // If only one of saving and loading converted the angle, it would come back off by a factor of
    // about 57.3.
    EXPECT_FLOAT_EQ(again.rotation * 180 / 3.1415927f, 90.0f);
}

} // namespace
