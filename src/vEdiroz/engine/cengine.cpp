/*
 * Ties the engine's services together: it starts and stops the streaming server and the game
 * library, and keeps the pause reasons, the messages, the storage icon, the language and the
 * configuration reader. The nested hosts object is how the timing, the console and the window
 * reach back into the global engine. A language switch travels from lang_text through a streaming
 * work item into the atomic slot m_pending_stable, from which check_language_change or
 * wait_for_stable installs the table. The slot owns a table while it waits there. The storage
 * icon's state is read and changed under its own spin lock.
 */
#include "vEdiroz/engine/cengine.h"

#include <algorithm>
#include <cstring>

#include <SDL2/SDL_timer.h>

#include "core/archive/u_archive.h"
#include "core/fs/os_file.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/strings/sz.h"
#include "core/threading/thread.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/host.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/engine_material_factory.h"
#include "vEdiroz/engine/loader_local.h"
#include "vEdiroz/engine/message_font.h"
#include "vEdiroz/engine/rendered_objects.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/game/game_library.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/types/record_defaults.h"
#include "vEdiroz/types/types_load.h"
#include "vEdiroz/window/window.h"

cengine engine;
s32 g_hack_black_title_screen = 1;
bool force_gamma = false;

namespace {

// As a duration this means without end. In the icon's shown_at it means that no icon is up, and
// being the largest u32 it loses against any real time in std::min.
constexpr u32 all_ones = 0xFFFFFFFF;
// A short save keeps the icon up this long in all, so it can be seen.
constexpr u32 icon_min_ms = 3000;
constexpr u32 popup_min_ms = 1000;
constexpr u32 popup_fade_ms = 500;

s32 g_dbg_time = 0;
uconsole::cmd_integer s_dbg_time("dbg_time", 3, &g_dbg_time, 0, 1);

// Loads the string table of the current language on the streaming threads
// and leaves it in the engine's pending slot.
class load_new_stable_wi final : public streaming::wi {
public:
    // The slot is kept by reference, so its owner must outlive the item; cengine::destroy shuts
    // the streaming server down while the engine still exists.
    load_new_stable_wi(std::atomic<localization::stable*>& slot, const str_shared& language)
        : wi(content_name(language)), m_slot(slot), m_language(language)
    {
    }

    bool need_ooo_process() override { return true; }

    void process() override
    {
        // A table is made even when the file is missing. wait_for_stable loops until the slot is
        // filled, so leaving it empty here would keep that loop from ending.
        auto* table = new localization::stable;
        if (m_reader)
            table->load(*m_reader, m_language);
        else
            rlog("! string table '%s' not found", name().c_str());
        // A quicker second switch may find the first one's table still
        // waiting for installation: it is replaced, not leaked.
        delete m_slot.exchange(table, std::memory_order_acq_rel);
    }

private:
    // Static because it builds the base class's argument, before m_slot and m_language are
    // initialised. For "jp" it gives "content\localization\stable_jp.lng".
    static str_shared content_name(const str_shared& language)
    {
        char name[256];
        sz_printf(name, sizeof(name), "content\\localization\\stable_%s.lng", language.c_str());
        return str_shared(name);
    }

    std::atomic<localization::stable*>& m_slot;
    str_shared m_language;
};

using languages_loader_saver = types_loader_saver<language_type_rec>;

} // namespace

void language_type_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    // Bit 0 is `enabled` and bit 1 `second_property`: 3 sets both, 2 only the second. save() lists
    // the two in the same order.
    const u8 props = in.r_bool8(0, "props");
    enabled = (props & 1) != 0;
    second_property = (props & 2) != 0;
    keep_defaults_if_cut(*this, in);
}

void language_type_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_bool8(0, "props", "bool8", {{"enabled", enabled}, {"second", second_property}});
}

// What the timing, the console and the window ask of the engine.
class cengine::hosts final : public timing_host, public uconsole::host, public window_host {
public:
    // timing_host
    bool network_game() override { return engine.network_mode != 0; }
    bool benchmark() override { return g_benchmark != 0; }
    bool benchmark() const override { return g_benchmark != 0; }
    void pause(engine_timing&) override { engine.pause(true); }
    void logical_freq(float scale) override
    {
        g_shell_sound->logical_freq(scale);
    }

    // uconsole::host
    u32 milliseconds() const override { return engine.timing().uptime_now(); }
    u32 screen_height() const override { return engine.window().height(); }
    // Answers from the stack of reasons, so a pause set directly with cengine::pause, as the
    // timing host does above, does not count here.
    bool paused() const override { return !engine.pause_stack().empty(); }
    void escape_pressed() override
    {
        // Only raises the flag; it does not stop the load itself. In other states the key has no
        // effect here.
        if (engine.state() == state_loading)
            g_map_loader.download.cancel = true;
    }

    // window_host
    bool very_first_start() override { return engine.is_very_first_start(); }
    bool renderer_supersampling(float& factor) override
    {
        factor = g_shell_render->cur_ssaa();
        return true;
    }
    void capture_context() override
    {
        g_shell_render->capture_context();
    }
    void app_active(bool active) override
    {
        if (!g_game)
            return;
        if (active)
            g_game->on_app_activate();
        else
            g_game->on_app_deactivate();
    }

    static hosts& instance()
    {
        // Built on first use, because the constructor of the global engine already asks for it
        // during static initialisation. It is thereby complete before the engine is and destroyed
        // after it, so ~cengine can still rely on it.
        static hosts the_hosts;
        return the_hosts;
    }
};

cengine::cengine()
    : m_window(std::make_unique<cwindow>()),
      m_materials(std::make_unique<engine_material_factory>()),
      m_rendered(std::make_unique<rendered_objects>())
{
    // No camera track sways the view models before the camera manager's
    // first frame.
    hud_matrix = m4f_identity;
    m_timing.set_host(&hosts::instance());
}

cengine::~cengine()
{
    m_timing.set_host(nullptr);
}

// ---- creation ----

void cengine::create()
{
    network_mode = 0;
    // The server must be in place before lang_text is called below: without g_streamer no table is
    // queued, while m_language_change is set all the same and wait_for_stable would wait for
    // nothing.
    auto* streamer = new streaming::server;
    g_streamer = streamer;
    streamer->initialize();
    loader_log("streamer-init");

    g_shell_libraries->start();
    ugame_libinit();
    ugame_set_timing(&m_timing);
    localization::g_language_switch = [](const char* name, bool force) { engine.lang_text(name, force); };
    uconsole::g_host = &hosts::instance();
    m_window->set_host(&hosts::instance());

    g_shell_libraries->install_object_hooks(true);

    // lang_text accepts only languages found in m_languages, so the records are loaded first. The
    // enabled names keep the record order, which makes the first enabled record the starting
    // language.
    load_languages();
    if (m_enabled_languages.empty())
        rlog("! no enabled language in \"language_type\": the texts stay untranslated");
    else
        lang_text(m_enabled_languages[0].c_str(), false);
    m_created = true;
}

void cengine::destroy()
{
    m_message.font.reset();
    m_created = false;
    storage_icon_clear();
    g_shell_libraries->install_object_hooks(false);
    uconsole::g_host = nullptr;
    localization::g_language_switch = nullptr;
    ugame_set_timing(nullptr);
    m_window->set_host(nullptr);

    streaming::server* streamer = g_streamer;
    if (streamer) {
        streamer->destroy();
        g_streamer = nullptr;
        delete streamer;
    }
    // Emptied after the server is gone; a work item still running could otherwise put a table into
    // the slot after this delete, and nothing would free it.
    delete m_pending_stable.exchange(nullptr);
}

void cengine::load_languages()
{
    types_load_notok<language_type_rec, languages_loader_saver>()(m_languages, "language_type", 0, nullptr, "types");
    m_enabled_languages.clear();
    for (const language_type_rec& record : m_languages)
        if (record.enabled && !grown(m_enabled_languages.push_back(record.name), "enabled languages"))
            break;
}

// ---- pause ----

void cengine::push_pause(const str_shared& reason)
{
    rlog("~~~> PUSH PAUSE - REASON [%s]", reason.c_str());
    // A reason the stack cannot hold would never be popped: no pause then.
    if (!grown(m_pause_stack.push_back(reason), "pause stack"))
        return;
    pause(true);
}

void cengine::pop_pause(const str_shared& reason, int)
{
    rlog("~~~> POP PAUSE - REASON [%s]", reason.c_str());
    // Searches from the newest entry and removes a single match, so a reason pushed twice must be
    // popped twice. After pushes of "a", "b" and "a", one pop of "a" leaves two reasons and the
    // game stays paused. An unknown reason changes nothing.
    for (u32 i = m_pause_stack.size(); i-- > 0;) {
        if (m_pause_stack[i] != reason)
            continue;
        m_pause_stack.erase(i);
        if (m_pause_stack.empty())
            pause(false);
        return;
    }
}

void cengine::pause(bool on)
{
    m_timing.set_paused(on);
    g_shell_sound->pause(on);
    if (g_input)
        g_input->pause(on ? 1 : 0);
}

// ---- the engine message and the pop-up ----

void cengine::show_message(const locale& text, u32 duration)
{
    m_message.font.reset();
    m_message.text = text;
    // Messages end by the engine time, unlike pop-ups, which are measured on the uptime clock.
    m_message.until = duration == all_ones ? all_ones : m_timing.engine_time() + duration;
}

void cengine::show_message(const gtl::intrusive_ptr<ushell::message_font>& font, float x, float y, float scale,
                           u32 color, const locale& text, u32 duration)
{
    // Must come first, because the short form drops the font; the font and the placement are set
    // afterwards.
    show_message(text, duration);
    m_message.font = font;
    m_message.x = x;
    m_message.y = y;
    m_message.scale = scale;
    m_message.color = color;
}

void cengine::hide_message(const str_shared& key)
{
    // An empty key hides whatever message is up. Any other key hides only its own message, so a
    // late call does not take down a newer one.
    if (key.size() && key != m_message.text.key)
        return;
    m_message.text = locale{str_shared(""), 0};
    m_message.until = 0;
    m_message.scale = -1;
}

void cengine::show_popup(const locale& text, bool flag, u32 duration)
{
    m_popup.text = text;
    m_popup.flag = flag;
    // A request for 200 ms becomes 1000, while the unlimited value is already the largest u32 and
    // passes unchanged.
    m_popup.duration = std::max(duration, popup_min_ms);
    m_popup.start = m_timing.uptime_now();
}

void cengine::hide_popup(const str_shared& key)
{
    if (key != m_popup.text.key)
        return;
    const u32 now = m_timing.uptime_now();
    const u32 start = m_popup.start;
    // An unlimited pop-up has no end of its own that could be near.
    const bool unlimited = m_popup.duration == all_ones;
    // From here on `duration` is rewritten as an absolute end time, which is why `start` is set to
    // 0 at the bottom: their sum remains the end. For a pop-up started at 10000 with 3000 ms,
    // hiding at 12700 keeps the end at 13000, as only 300 ms are left. Hiding at 10200 ends it at
    // 10400, so it goes in the time it had to appear. Hiding at 11000 ends it at 11500.
    const u32 end = start + m_popup.duration;
    if (!unlimited && end - now < popup_fade_ms)
        m_popup.duration = end;
    else if (now - start < popup_fade_ms)
        m_popup.duration = now + (now - start);
    else
        m_popup.duration = now + popup_fade_ms;
    m_popup.start = 0;
}

// ---- the storage icon ----

void cengine::storage_icon_show(const ui_item* icon, const ui_item* background, u32 ttl, float scale)
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    rlog("ICON: show, ttl = %d", ttl);
    if (!icon || !g_shell_menu->game_ui_enabled())
        return;
    const u32 now = m_timing.uptime_now();
    m_icon.icon = icon;
    m_icon.background = background;
    // A repeated show keeps the first start time and can only extend the deadline. With the icon
    // up since 1000 and due at 3000, a show at 2000 with a ttl of 5000 moves the deadline to 7000,
    // and one with a ttl of 500 leaves it at 3000.
    m_icon.shown_at = std::min(m_icon.shown_at, now);
    m_icon.deadline = u32(std::max(s32(m_icon.deadline), s32(now + ttl)));
    m_icon.scale = scale;
    rlog("ICON: SHOW: [%d] start:%d, ttl:%d", frame(), m_icon.shown_at, m_icon.deadline - m_icon.shown_at);
}

s32 cengine::storage_icon_users()
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    return m_icon.users;
}

void cengine::storage_icon_lock(int delta)
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    // `delta` is added to the count of users, so every raise needs a matching lowering. Nothing
    // more happens until the count is back at 0 with an icon up.
    m_icon.users += delta;
    if (m_icon.users != 0 || !m_icon.icon)
        return;
    const u32 elapsed = m_timing.uptime_now() - m_icon.shown_at;
    rlog("ICON: HIDE-A: [%d] elapsed: %d, ttl:%d", frame(), elapsed, m_icon.deadline - m_icon.shown_at);
    // This replaces the deadline that storage_icon_show set, even by an earlier one. A long save
    // moves it back to the start, so the next expiry check removes the icon. For an icon shown at
    // 5000 whose last user leaves at 6200, the deadline becomes 8000 and it stays another 1800 ms.
    if (elapsed >= icon_min_ms) {
        m_icon.deadline = m_icon.shown_at;
        rlog("ICON: case 3: long save");
    } else {
        rlog(elapsed >= 1000 ? "ICON: case 2: 1000..3000" : "ICON: case 1: 0..1000");
        m_icon.deadline = m_icon.shown_at + icon_min_ms;
    }
    rlog("ICON: HIDE-B: [%d] new ttl: %d", frame(), m_icon.deadline - m_icon.shown_at);
}

void cengine::storage_icon_hide(bool now)
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    // The icon is not cleared here: its deadline is moved into the past and the next expiry check
    // takes it down. With `now` false it runs on to its deadline.
    if (m_icon.icon && now)
        m_icon.deadline = m_icon.shown_at;
}

// Both callers hold m_icon.lock, and so must any new one, since this may clear the icon. An icon
// whose deadline equals `now` is still up; it expires one millisecond later.
bool cengine::storage_icon_expired(u32 now)
{
    if (!m_icon.icon || m_icon.deadline == 0 || m_icon.deadline >= now)
        return false;
    storage_icon_clear_locked(now);
    return true;
}

void cengine::storage_icon_clear_locked(u32 now)
{
    rlog("ICON: CLEAR: [%d] elapsed:%d", frame(), now - m_icon.shown_at);
    m_icon.icon = nullptr;
    m_icon.shown_at = all_ones;
    m_icon.deadline = 0;
}

const ui_item* cengine::storage_icon()
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    // Expiry comes first, so an icon past its deadline is cleared here and the caller gets null
    // instead.
    storage_icon_expired(m_timing.uptime_now());
    return m_icon.icon;
}

void cengine::storage_icon_clear()
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    storage_icon_clear_locked(m_timing.uptime_now());
}

void cengine::storage_icon_draw()
{
    threading::scoped_lock<threading::spin_lock> guard(m_icon.lock);
    if (storage_icon_expired(m_timing.uptime_now()) || !m_icon.icon)
        return;
    // Both items shrink about their centres by the icon's scale.
    auto shrunk = [this](const ui_item& item) {
        // At scale 0.8 an item 100 wide gets d = 10: it moves by 10 on both axes and its side
        // becomes 80. The height plays no part, so the result is a square.
        const float d = (1 - m_icon.scale) * item.rect.width * 0.5f;
        const float side = item.rect.width - 2 * d;
        return ui_rect{item.rect.x + d, item.rect.y + d, side, side};
    };
    // The background is drawn first so that the icon lies on top of it.
    if (m_icon.background)
        m_icon.background->render(shrunk(*m_icon.background));
    m_icon.icon->render(shrunk(*m_icon.icon));
}

// ---- language ----

void cengine::lang_text(const char* name, bool force)
{
    const str_shared language(name ? name : "");
    // Asking for the current language does nothing unless `force` is set, which loads its table
    // again.
    if (language == m_language && !force)
        return;
    // A disabled record counts as unknown, and the current language and table then stay as they
    // are.
    const bool known = std::any_of(m_languages.begin(), m_languages.end(), [&](const language_type_rec& record) {
        return record.enabled && record.name == language;
    });
    if (!known) {
        rlog("Unsupported language: %s", language.c_str());
        return;
    }
    // Set before the item is queued, because wait_for_stable returns at once while this is false.
    m_language_change = true;
    m_language = language;
    m_japanese = language == str_shared("jp");
    // A table still waiting here belongs to an earlier request; dropping it keeps
    // check_language_change from installing it under the new language.
    delete m_pending_stable.exchange(nullptr);
    if (g_streamer)
        g_streamer->add(new load_new_stable_wi(m_pending_stable, m_language));
}

void cengine::install_pending_stable()
{
    // Both callers have seen a table in the slot before they come here; with an empty slot the old
    // table would be deleted and g_stable left null. Ownership passes from the slot to g_stable.
    localization::stable* table = m_pending_stable.exchange(nullptr);
    delete localization::g_stable;
    localization::g_stable = table;
    m_language_change = false;
}

void cengine::check_language_change()
{
    // The acquire pairs with the exchange in the work item's process(), so a table seen here is
    // seen fully loaded.
    if (!m_pending_stable.load(std::memory_order_acquire))
        return;
    // The table keeps waiting in the slot while a video plays, and a later call installs it.
    if (g_shell_render->is_video_playing())
        return;
    install_pending_stable();
    // Must follow the installation, so that the refreshed texts are looked up in the new table.
    retranslate();
}

void cengine::retranslate()
{
    g_shell_render->reload_fonts();
    g_shell_sound->retranslate_subtitles();
    if (g_game && g_game->hud)
        g_game->hud->retranslate();
}

void cengine::wait_for_stable()
{
    // Without a switch in flight no table will come.
    if (!m_language_change)
        return;
    // Holds the calling thread until the work item delivers. Unlike check_language_change it does
    // not wait for a video to end, and it leaves the texts already on screen untranslated.
    while (!m_pending_stable.load(std::memory_order_acquire))
        threading::yield(0);
    install_pending_stable();
}

// ---- other services ----

bool cengine::is_very_first_start()
{
    // A negative value means not asked yet. The first answer is kept for the whole session, so a
    // configuration file written later does not turn a first start into an ordinary one.
    if (m_very_first_start < 0)
        m_very_first_start = vfs::exist_safe(console()->config_name()) ? 0 : 1;
    return m_very_first_start != 0;
}

void cengine::warmup_rendering(u32 frames)
{
    warmup[0] = frames;
    warmup[1] = frames;
}

float cengine::hud_fov() const
{
    return camera_factor * 0.675f * crosshair_factor;
}

float cengine::hud_fov_custom(float factor) const
{
    return camera_factor * 0.675f * factor;
}

gtl::intrusive_ptr<vfs::ireader> cengine::load_config(char* name)
{
    if (!m_config) {
        m_config = vfs::ropen("content\\config.bin");
        if (!m_config) {
            rlog("! \"content\\config.bin\" not found: every table is empty");
            // The empty reader is kept like a real one, so a missing file is looked for and logged
            // once.
            m_config = new vfs::ireader(nullptr, 0);
        }
    }
    u32 id = 0;
    if (name && *name) {
        // The name is lowered in place, so the caller must pass a writable buffer, not a literal,
        // and finds it changed afterwards. The chunk's id is the crc of the lowered name, which
        // makes the lookup ignore ASCII case; a null or empty name opens chunk 0.
        for (char* c = name; *c; ++c)
            if (*c >= 'A' && *c <= 'Z')
                *c = char(*c - 'A' + 'a');
        id = str_shared(name).crc();
    }
    gtl::intrusive_ptr<vfs::ireader> chunk = m_config->chunk_open(id);
    // An unknown chunk gives an empty reader instead of null, so callers can read from the result
    // without a test.
    return chunk ? chunk : gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(nullptr, 0));
}
