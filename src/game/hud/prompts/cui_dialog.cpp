/*
 * Loads, saves, shows and draws a question: a background, an answer panel for the input device in
 * use, and the icon profiles that carry the current name. Activation only stores the profile name,
 * captions and flags; draw does the rest each frame, moving m_opacity towards 1 while active and
 * towards 0 afterwards. Deactivation leaves the opacity alone, so draw has to go on being called
 * for the background to fade out. Profiles are matched by name at draw time, so a name that is not
 * in the list shows the background and answers without icons.
 */
#include "game/hud/prompts/cui_dialog.h"

#include <algorithm>

#include "core/archive/u_archive.h"
#include "game/hud/prompts/prompt_records_local.h"
#include "core/log/log.h"
#include "game/name_tables.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/input/input.h"

namespace {

using hud_prompts::read_records;
using hud_prompts::write_records;




// When the archive yields no such section the label keeps what it held; the profile reader below
// works the same way.
void read_label_section(u_archive& archive, const char* name, umainmenu::ui_caption& label)
{
    if (u_archive_ptr section = archive.do_r_section(0, name))
        label.load(*section);
}

void write_label_section(u_archive& archive, const char* name, const umainmenu::ui_caption& label)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        label.save(*section);
}

void read_profile_section(u_archive& archive, const char* name, cui_dialog::dialog_profile& profile)
{
    if (u_archive_ptr section = archive.do_r_section(0, name))
        profile.load(*section);
}

void write_profile_section(u_archive& archive, const char* name, const cui_dialog::dialog_profile& profile)
{
    if (u_archive_ptr section = archive.do_w_section(0, name, "section"))
        profile.save(*section);
}

// Both captions of an answer panel, when both are empty, become the
// localized accept and cancel texts.
void default_captions(cui_dialog::dialog_profile& panel)
{
    // One caption is enough to keep both as they are: a question with a yes text and an empty no
    // text keeps its cancel label empty, and the panel then leaves that label out.
    if (panel.confirm_label.caption_text().size() != 0 || panel.cancel_label.caption_text().size() != 0)
        return;
    panel.confirm_label.caption(locale{strings()->exchange_accept});
    panel.cancel_label.caption(locale{strings()->exchange_cancel});
}

} // namespace

// ---- profiles ----------------------------------------------------------------------

void cui_dialog::dialog_profile::load(u_archive& archive)
{
    name = archive.r_str(0, "name");
    read_records(archive, "icons", icons, [](u_archive& row, ui_item& icon) { icon.load(row); });
    read_records(archive, "labels", labels, [](u_archive& row, umainmenu::ui_caption& label) { label.load(row); });
    read_label_section(archive, "confirm_label", confirm_label);
    read_label_section(archive, "cancel_label", cancel_label);
    exchange_hint = archive.r_vec4f(0, "exchange_hint");
}

void cui_dialog::dialog_profile::save(u_archive& archive) const
{
    archive.w_str(0, "name", "stringz", name);
    write_records(archive, "icons", icons, [](u_archive& row, const ui_item& icon) { icon.save(row); });
    write_records(archive, "labels", labels,
                  [](u_archive& row, const umainmenu::ui_caption& label) { label.save(row); });
    write_label_section(archive, "confirm_label", confirm_label);
    write_label_section(archive, "cancel_label", cancel_label);
    archive.w_vec4f(0, "exchange_hint", "vec4f", exchange_hint);
}

void cui_dialog::dialog_profile::draw(u32, float opacity, bool hide_cancel) const
{
    for (const ui_item& icon : icons)
        icon.draw(opacity, nullptr, -1.0f);
    for (const umainmenu::ui_caption& label : labels)
        label.draw(opacity);
    // An empty caption is what hides an answer label, so clearing the text is enough to take it
    // off the panel.
    if (confirm_label.caption_text().size() != 0)
        confirm_label.draw(opacity);
    if (cancel_label.caption_text().size() != 0 && !hide_cancel)
        cancel_label.draw(opacity);
}

// Without an input manager this is false, and the mouse and keyboard panel is drawn.
bool cui_dialog::gamepad_in_use()
{
    return g_input && g_input->gamepad_mode();
}

// ---- the section -------------------------------------------------------------------

void cui_dialog::load(u_archive& archive)
{
    // These flags are run-time state that save does not write, so a load starts them clear.
    // Whether the dialog is active, and its opacity, are not touched.
    in_dialog_mode = false;
    closable_no_choice = false;
    closable_choice = false;
    alpha_rise_factor = archive.r_fp32(0, "alpha_rise_factor");
    read_profile_section(archive, "background_profile", background_profile);
    read_profile_section(archive, "xbox_profile", xbox_profile);
    read_profile_section(archive, "pc_profile", pc_profile);
    // Appended to the profiles already listed.
    read_records(
        archive, "profiles", profiles, [](u_archive& row, dialog_profile& profile) { profile.load(row); }, false);
}

void cui_dialog::save(u_archive& archive) const
{
    archive.w_fp32(0, "alpha_rise_factor", "fp32", alpha_rise_factor);
    write_profile_section(archive, "background_profile", background_profile);
    write_profile_section(archive, "xbox_profile", xbox_profile);
    write_profile_section(archive, "pc_profile", pc_profile);
    write_records(archive, "profiles", profiles,
                  [](u_archive& row, const dialog_profile& profile) { profile.save(row); });
}

// ---- showing and hiding ------------------------------------------------------------

void cui_dialog::activate(const str_shared& profile, const locale& yes_text, const locale& no_text,
                          bool show_shells)
{
    m_active = true;
    m_no_choice = false;
    // Every activation fades in from nothing, even when the previous question is still fading out.
    m_opacity = 0;
    m_current = profile;
    // Both texts go to the gamepad panel only. The other panel shows its own captions or, when
    // both are empty, those default_captions gives it.
    xbox_profile.confirm_label.caption(yes_text);
    xbox_profile.cancel_label.caption(no_text);
    m_hint_shown = false;
    m_show_shells = show_shells;
}

void cui_dialog::activate_no_choice(const str_shared& profile, bool show_shells)
{
    m_active = true;
    // Makes draw skip both answer panels, so their captions need no setting here.
    m_no_choice = true;
    m_opacity = 0;
    m_current = profile;
    m_show_shells = show_shells;
}

void cui_dialog::deactivate()
{
    // m_opacity and m_current stay, because draw still needs them while the background fades.
    m_active = false;
    m_no_choice = false;
    if (m_hint_shown) {
        subtitle_manager::hide_hint(m_hint);
        m_hint_shown = false;
    }
    // activate writes to one panel only, so text left on the other would show up in the next
    // question. Once both captions are empty, default_captions can fill them again.
    for (dialog_profile* panel : {&pc_profile, &xbox_profile}) {
        panel->confirm_label.caption(locale{});
        panel->cancel_label.caption(locale{});
    }
    m_show_shells = false;
}

void cui_dialog::unload()
{
    // load appends to this list, so without the clear a reload would list every profile twice, and
    // draw would draw both.
    profiles.clear();
    deactivate();
}

// ---- drawing -----------------------------------------------------------------------

void cui_dialog::draw(bool first, bool second)
{
    // The same threshold as visible(). An active dialog passes even at opacity 0, otherwise it
    // could never start to rise.
    if (!m_active && m_opacity < 0.001f)
        return;
    if (first || second) {
        default_captions(pc_profile);
        default_captions(xbox_profile);
    }
    const float direction = m_active ? 1.0f : -1.0f;
    // With a factor of 2 and a delta of 0.1 the opacity moves by 0.2 a frame; from 0.9 the clamp
    // stops it at 1 instead of 1.1.
    m_opacity = std::clamp(m_opacity + engine.timing().delta() * alpha_rise_factor * direction, 0.0f, 1.0f);
    background_profile.draw(0, m_opacity, false);
    // The answers vanish as soon as the dialog is deactivated, while the background goes on
    // fading.
    if (m_active && !m_no_choice) {
        if (gamepad_in_use())
            xbox_profile.draw(0, 1.0f, false);
        else
            pc_profile.draw(0, m_opacity, false);
    }
    // The cancel label of the named profiles is hidden only for `second` alone; with both flags
    // set it stays.
    const bool hide_cancel = second && !first;
    // No stop at the first match: all profiles of that name are drawn, at full opacity, until the
    // early return above ends the fade.
    for (const dialog_profile& profile : profiles)
        if (profile.name == m_current)
            profile.draw(0, 1.0f, hide_cancel);
    if (m_hint_shown)
        subtitle_manager::render_hint();
}
