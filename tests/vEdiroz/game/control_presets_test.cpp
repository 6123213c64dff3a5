// The control presets: the section the table writer produces, read through
// the storage's own loader, written back and read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "support/log_capture.h"
#include "vEdiroz/game/control_presets.h"
#include "formats/table_writers.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

u_archive_ptr presets_reader(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

vfx::bytes presets_bytes(const vfx::control_presets_record& presets, u8 options = 0)
{
    // The options choose the archive's form, for example whether it carries debug information; the
    // record written is the same.
    return vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_control_presets(out, presets); });
}

// One text per binding, such as "kF=use", so that whole lists compare with a single expectation
// and a mismatch prints readably.
std::vector<std::string> bind_texts(const u_vector<bind_storage::key_bind>& binds)
{
    std::vector<std::string> texts;
    for (const bind_storage::key_bind& bind : binds)
        texts.push_back(std::string(bind.key.c_str()) + "=" + bind.action.c_str());
    return texts;
}

// Six fields joined by commas: the incoming key and action, the outgoing key and action, then
// align and base as numbers.
std::vector<std::string> popup_texts(const u_vector<popup_bind_storage::popup_bind>& binds)
{
    std::vector<std::string> texts;
    for (const popup_bind_storage::popup_bind& bind : binds)
        texts.push_back(std::string(bind.key_in.c_str()) + "," + bind.action_in.c_str() + "," +
                        bind.key_out.c_str() + "," + bind.action_out.c_str() + "," + std::to_string(bind.align) +
                        "," + std::to_string(bind.base));
    return texts;
}

// Every list of the storage as text, in the order the section holds them.
std::vector<std::string> storage_texts(const control_presets_storage& storage)
{
    std::vector<std::string> texts;
    // The heading goes in before the entries, so an empty preset still leaves a line and a binding
    // that strayed into a neighbouring preset changes the result.
    const auto append = [&](const char* what, const std::vector<std::string>& list) {
        texts.push_back(what);
        texts.insert(texts.end(), list.begin(), list.end());
    };
    append("keyboard", bind_texts(storage.get_keyboard_defaults()));
    for (u32 i = 0; i < storage.get_gamepad_presets_count(); ++i)
        append("gamepad", bind_texts(storage.get_gamepad_preset(i)));
    for (u32 i = 0; i < storage.get_popup_presets_count(); ++i)
        append("popup", popup_texts(storage.get_popup_preset(i)));
    return texts;
}

// "k" and the number: a distinct key name per preset.
std::string numbered_key(u32 number)
{
    std::string key("k");
    key.append(std::to_string(number));
    return key;
}

control_presets_storage loaded(const vfx::bytes& data)
{
    control_presets_storage storage;
    // The archive is a temporary that lives until this statement ends, and data outlives it, so
    // the bytes are there for the whole load.
    storage.load(*presets_reader(data));
    return storage;
}

TEST(control_presets, preset_arrays_keep_at_most_eight)
{
    struct row {
        u32 gamepad;
        u32 popup;
        u16 gamepad_kept;
        u16 popup_kept;
        bool gamepad_line;
        bool popup_line;
    };
    // The message comes as soon as an array reaches eight, not just when something is dropped: the
    // row 8/8 loses nothing and still logs both lines, while 7 stays silent. With 10 gamepad
    // presets, the first eight are kept.
    const row table[] = {
        {10, 0, 8, 0, true, false},
        {8, 8, 8, 8, true, true},
        {7, 9, 7, 8, false, true},
        {0, 1, 0, 1, false, false},
    };
    for (const row& each : table) {
        vfx::control_presets_record presets;
        for (u32 i = 0; i < each.gamepad; ++i)
            presets.gamepad.push_back({{numbered_key(i), "use"}});
        for (u32 i = 0; i < each.popup; ++i)
            presets.popup.push_back({{"x_a", "popup_weapons", numbered_key(i), "wpn_1", 1, 2}});
        // Must exist before the load, since the messages checked below are logged during it.
        support::log_capture log;
        const control_presets_storage storage = loaded(presets_bytes(presets));
        const std::string label = std::to_string(each.gamepad) + "/" + std::to_string(each.popup);
        EXPECT_EQ(storage.get_gamepad_presets_count(), each.gamepad_kept) << label;
        EXPECT_EQ(storage.get_popup_presets_count(), each.popup_kept) << label;
        EXPECT_EQ(log.has("!Maximum gamepad presets allowed"), each.gamepad_line) << label;
        EXPECT_EQ(log.has("!Maximum popup presets allowed"), each.popup_line) << label;
        // The total shows that a message comes once per array, not once per dropped preset: 10
        // gamepad presets drop two and log one line.
        EXPECT_EQ(log.lines().size(), size_t(each.gamepad_line) + size_t(each.popup_line)) << label;
        // Without this check a kept count of 0 would wrap to the largest u32 and be used as an
        // index.
        if (each.gamepad_kept) {
            const u32 last = each.gamepad_kept - 1u;
            EXPECT_EQ(bind_texts(storage.get_gamepad_preset(last)), std::vector<std::string>{numbered_key(last) + "=use"})
                << "preset i holds element i";
        }
    }
}

TEST(control_presets, an_empty_preset_counts_and_an_index_beyond_gives_an_empty_list)
{
    vfx::control_presets_record presets;
    presets.gamepad = {{}, {{"kQ", "use"}}};
    presets.popup = {{}};
    const control_presets_storage storage = loaded(presets_bytes(presets));
    ASSERT_EQ(storage.get_gamepad_presets_count(), 2u);
    EXPECT_TRUE(storage.get_gamepad_preset(0).empty());
    EXPECT_EQ(bind_texts(storage.get_gamepad_preset(1)), std::vector<std::string>{"kQ=use"});
    EXPECT_EQ(storage.get_popup_presets_count(), 1u);
    // 2 is the first index past the gamepad presets, 8 the first past the most an array keeps, and
    // the largest u32 would catch arithmetic on the index that wraps.
    for (u32 index : {2u, 8u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(storage.get_gamepad_preset(index).empty()) << index;
        EXPECT_TRUE(storage.get_popup_preset(index).empty()) << index;
    }
    EXPECT_TRUE(control_presets_storage().get_menu_preset().empty());
}

TEST(control_presets, saving_and_loading_again_keeps_lists_names_and_order)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info)}) {
        const vfx::control_presets_record written = vfx::demo_control_presets();
        const control_presets_storage first = loaded(presets_bytes(written, options));

        gtl::intrusive_ptr<vfs::istorage> saved(new vfs::istorage);
        {
            // The inner scope releases the archive before the bytes are copied out, so nothing can
            // be written after the copy.
            u_archive_ptr out = create_u_archive_stream(saved, options);
            first.save(*out);
        }
        const vfx::bytes again(saved->begin(), saved->begin() + saved->size());
        // Comparing bytes also covers what storage_texts does not gather, such as the menu lists.
        EXPECT_EQ(again, presets_bytes(written, options)) << "the writer's bytes, options " << int(options);
        const control_presets_storage second = loaded(again);
        EXPECT_EQ(storage_texts(second), storage_texts(first));
        const control_presets_storage copy = second;
        EXPECT_EQ(storage_texts(copy), storage_texts(first));
        // The sum is 40 lines, headings included. Equal texts alone would also be found in two
        // storages that had loaded nothing.
        EXPECT_EQ(storage_texts(first).size(), 1u + 18u + 2u + 5u + 5u + 1u + 8u);
    }
}

TEST(control_presets, loads_append_to_what_the_lists_hold)
{
    vfx::control_presets_record presets;
    presets.keyboard_defaults = {{"kF", "use"}};
    presets.gamepad = {{{"kQ", "use"}}};
    control_presets_storage storage;
    storage.load(*presets_reader(presets_bytes(presets)));
    // The second load adds to the same lists: the binding joins preset 0 instead of opening a
    // preset 1. A caller who wants a replacement needs a fresh storage.
    storage.load(*presets_reader(presets_bytes(presets)));
    EXPECT_EQ(bind_texts(storage.get_keyboard_defaults()), (std::vector<std::string>{"kF=use", "kF=use"}));
    EXPECT_EQ(bind_texts(storage.get_gamepad_preset(0)), (std::vector<std::string>{"kQ=use", "kQ=use"}));
}

TEST(control_presets, a_list_cut_short_keeps_the_whole_bindings_before_the_cut)
{
    vfx::control_presets_record presets;
    presets.menu_pc = {{"kRETURN", "use"}, {"kESCAPE", "pause"}};
    presets.menu_xbox = {{"x_a", "use"}};
    const vfx::bytes whole = presets_bytes(presets, archive_def::debug_info | archive_def::inline_sections);
    // Cut inside the second binding's action text.
    const std::string marker = "pause";
    const auto at = std::search(whole.begin(), whole.end(), marker.begin(), marker.end());
    ASSERT_NE(at, whole.end());
    // Keeps "pa" of "pause", so the second binding has its key but half an action and must be
    // dropped whole.
    const vfx::bytes cut(whole.begin(), at + 2);

    support::log_capture log;
    const control_presets_storage storage = loaded(cut);
    EXPECT_EQ(bind_texts(storage.get_menu_preset()), std::vector<std::string>{"kRETURN=use"});
    // The error names the list in which the data ran out.
    EXPECT_TRUE(log.has_error("menu_pc_preset"));
    EXPECT_EQ(storage.get_gamepad_presets_count(), 0u);
}

// An input manager whose pad is plugged in and whose mode the test sets.
struct pad_input final : cinput_manager_core {
    pad_input() { set_gamepad_connected(true); }
    void use_pad(bool on) { set_gamepad_mode(on); }
};

TEST(control_presets, the_menu_preset_follows_the_gamepad_mode)
{
    vfx::control_presets_record presets;
    presets.menu_pc = {{"kRETURN", "use"}};
    presets.menu_xbox = {{"x_a", "use"}, {"x_b", "pause"}};
    const control_presets_storage storage = loaded(presets_bytes(presets));
    EXPECT_EQ(bind_texts(storage.get_menu_preset()), std::vector<std::string>{"kRETURN=use"}) << "no platform state";

    pad_input input;
    // The global points at a local, so it has to be cleared again before this test returns.
    g_input = &input;
    {
        // The menu list for the pad needs a live xbox_state; before this one exists, the PC list
        // was returned above. It is destroyed while g_input is still set.
        xbox_state state;
        for (bool pad : {true, false, true}) {
            input.use_pad(pad);
            // Brings the mode from the input manager into the state, so it has to follow use_pad
            // and precede the check.
            state.update_gamepad_mode();
            // The lists differ in length, so the size tells them apart: two bindings for the pad,
            // one for the PC. The sequence on, off, on covers the change in both directions.
            EXPECT_EQ(bind_texts(storage.get_menu_preset()).size(), pad ? 2u : 1u) << pad;
        }
    }
    g_input = nullptr;
}

} // namespace
