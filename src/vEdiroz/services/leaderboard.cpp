/*
 * Keeps the score and play time of one level and sends new bests to an online board from a worker
 * thread. Game calls change the score fields under the queue lock and push commands; the worker
 * takes them in order and hands them to the virtual platform operations. The board is found
 * through a chain of asynchronous answers: the find result stores the handle and asks for the
 * user's own entry, which fills in best score, time and rank. Score calls are dropped until
 * platform_init has set the enabled flag, so start() comes first, and stop() before destruction.
 */
#include "vEdiroz/services/leaderboard.h"

#include <algorithm>
#include <SDL2/SDL_timer.h>
#include <stdio.h>
#include <string.h>

#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "core/strings/name_tables.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace service = platform_service;

namespace {

using guard = threading::scoped_lock<threading::mutex>;

const engine_timing* g_timing = nullptr;
std::atomic<cleaderboard*> g_running{nullptr};

u32 sdl_process_clock()
{
    return u32(SDL_GetPerformanceCounter() * 1000 / SDL_GetPerformanceFrequency());
}

cleaderboard::clock_fn g_process_clock = &sdl_process_clock;

// Scores go to the board as s32: a sum stops at the largest of them
// rather than wrapping to a small or negative score.
u32 saturated_score(u32 score, u32 delta)
{
    constexpr u32 most = 0x7FFFFFFF;
    // The room left is worked out first, so the addition cannot overflow: at score 0x7FFFFFF0 only
    // 0xF is left, and a delta of 0x20 gives 0x7FFFFFFF.
    return delta >= most - std::min(score, most) ? most : score + delta;
}

bool scored_level_running()
{
    return g_level && g_level->name() == cleaderboard::score_level();
}

// Rows shown by the main menu; the board gives up to eight.
constexpr u32 max_menu_rows = 7;
constexpr u32 no_detail = 0xFFFFFFFFu;

struct leaderboard_command final : uconsole::command {
    leaderboard_command() : command("leaderboard", flag_enabled) {}
    void execute(const char* arguments) override
    {
        // Both words do the same: they lift a suspension while the scored level runs.
        if (strcmp(arguments, "start") != 0 && strcmp(arguments, "end") != 0)
            return;
        cleaderboard* board = cleaderboard::running();
        if (board && scored_level_running())
            board->check_connection(true);
    }
} s_cmd_leaderboard;

}  // namespace

const str_shared& cleaderboard::score_level()
{
    static const str_shared level("Tuvo\\dlc_tower1");
    return level;
}

void cleaderboard::set_timing(const engine_timing* timing) { g_timing = timing; }
void cleaderboard::set_process_clock(clock_fn clock) { g_process_clock = clock ? clock : &sdl_process_clock; }
cleaderboard* cleaderboard::running() { return g_running.load(); }
u32 cleaderboard::game_clock() { return g_timing ? g_timing->engine_time() : 0; }
u32 cleaderboard::process_clock() { return g_process_clock(); }

cleaderboard* cleaderboard::create_instance() { return new cleaderboard_steam; }

cleaderboard::cleaderboard() = default;

cleaderboard::~cleaderboard()
{
    // The worker calls our virtual operations: the most derived class has to
    // stop it before its own part is gone.
    uassert_msg(!m_thread, "cleaderboard destroyed with its worker running");
}

bool cleaderboard::start(u32 delay_ms)
{
    if (m_thread)
        return true;
    if (strcmp(core.edition().c_str(), "Oska") == 0)
        return false;
    m_delay_ms = delay_ms;
    // Cleared before the spawn, because after an earlier stop() it is still true and would end the
    // new worker's loop.
    m_stopping = false;
    m_thread = threading::spawn_joinable(0, threading::thread_body::bind<&cleaderboard::proc>(this),
                                         "cleaderboard proc", 0x4000, nullptr);
    if (!m_thread)
        return false;
    g_running = this;
    return true;
}

void cleaderboard::stop()
{
    m_enabled = false;
    m_suspended = false;
    if (m_thread) {
        // Set before the signal: a worker still in its start delay would otherwise go on to
        // platform_init, which sets the enabled flag again, and then sleep while the join waits
        // for it.
        m_stopping = true;
        m_wake.signal();
        threading::join(m_thread);
        m_thread = nullptr;
    }
    // compare_exchange_strong writes to its first argument on failure, hence the copy. The pointer
    // is cleared only if it still names this object; an instance started later stays the running
    // one.
    cleaderboard* self = this;
    g_running.compare_exchange_strong(self, nullptr);
    platform_finalize();
}

void cleaderboard::proc(void*)
{
    // The default of 1000 ms gives 200000 steps, one second in all.
    if (m_delay_ms)
        m_wake.trywait(m_delay_ms * 200);   // 5 us steps; a stop ends the wait
    if (!m_stopping)
        platform_init();
    // One command per pass; the thread sleeps only when there is none it may take. The base
    // platform_init leaves the enabled flag alone, so without an override that sets it the loop
    // ends before its first pass.
    while (m_enabled && !m_stopping) {
        note_level_start();
        score_record command;
        if (!next_command(command)) {
            m_wake.wait();
            continue;
        }
        if (command.kind == kind_fetch) {
            platform_get_board_info(&command);
        } else if (command.kind == kind_reset || command.kind == kind_stop) {
            // Committed before the fields are cleared, since the upload still needs m_start_time
            // to count the time played. The best score is kept, and the next pass sets the start
            // time again if the level still runs.
            platform_commit_score();
            if (command.kind == kind_stop)
                break;
            guard g(m_lock);
            m_current_score = 0;
            m_start_time = 0;
        } else if (command.kind < kind_fetch) {
            platform_update_score(u32(command.first));
        }
    }
}

bool cleaderboard::next_command(score_record& out)
{
    guard g(m_lock);
    // While suspended, commands stay queued in their order; signin(false) wakes the worker, which
    // then takes them.
    if (m_suspended || m_queue.empty())
        return false;
    out = m_queue.front();
    m_queue.erase(0u);
    return true;
}

void cleaderboard::note_level_start()
{
    if (!scored_level_running())
        return;
    guard g(m_lock);
    // Zero stands for not started. With no timing set the clock reads 0, so the field stays unset
    // and a later pass tries again.
    if (m_start_time == 0)
        m_start_time = game_clock();
}

void cleaderboard::queue_command(const score_record& record)
{
    {
        guard g(m_lock);
        if (!m_queue.push_back(record))
            rlog("! leaderboard: out of memory queuing a command");
    }
    // Signalled after the lock is released, so the woken worker need not wait for it.
    m_wake.signal();
}

bool cleaderboard::platform_ready() { return service::up(); }

void cleaderboard::signin(bool suspended)
{
    m_suspended = suspended;
    clear_popup();
    m_wake.signal();
}

void cleaderboard::clear_popup()
{
    engine.hide_popup(engine_strings()->leaderboard_not_signed_in);
}

void cleaderboard::check_connection(bool)
{
    if (scored_level_running())
        m_suspended = false;
}

void cleaderboard::score(u32 value)
{
    if (!m_enabled || m_suspended)
        return;
    bool better;
    {
        guard g(m_lock);
        m_current_score = value;
        // Compared and raised under one lock, so two threads cannot both queue the same best. With
        // a best of 500, score(400) changes only the current score, while score(650) also queues
        // an upload.
        better = value > m_best_score;
        if (better)
            m_best_score = value;
    }
    if (better)
        queue_command(score_record{kind_upload, s32(value), 0, {}});
}

void cleaderboard::add_score(u32 delta)
{
    if (!m_enabled || m_suspended)
        return;
    // Zero means no new best; a real one is above m_best_score and so at least 1.
    u32 best = 0;
    {
        guard g(m_lock);
        m_current_score = saturated_score(m_current_score, delta);
        m_local_score = saturated_score(m_local_score, delta);
        if (m_current_score > m_best_score)
            best = m_best_score = m_current_score;
    }
    if (best)
        queue_command(score_record{kind_upload, s32(best), 0, {}});
}

void cleaderboard::local_score(u32 value)
{
    if (!m_enabled || m_suspended)
        return;
    guard g(m_lock);
    m_local_score = value;
}

void cleaderboard::reset_score() { queue_command(score_record{kind_reset, 0, 0, {}}); }

void cleaderboard::get_board_info(int first, int count, const board_callback& callback)
{
    // The empty answer comes at once, on the caller's own thread, so a menu does not wait for rows
    // that will not come.
    if (!m_enabled || m_suspended) {
        if (callback)
            callback(u_vector<locale>(), locale());
        return;
    }
    queue_command(score_record{kind_fetch, first, count, callback});
}

u32 cleaderboard::local_score() const { guard g(m_lock); return m_local_score; }
u32 cleaderboard::current_score() const { guard g(m_lock); return m_current_score; }
u32 cleaderboard::best_score() const { guard g(m_lock); return m_best_score; }
s32 cleaderboard::rank() const { guard g(m_lock); return m_rank; }
u32 cleaderboard::played_seconds() const { guard g(m_lock); return m_played_seconds; }
u32 cleaderboard::queued() const { guard g(m_lock); return m_queue.size(); }

cleaderboard_steam::~cleaderboard_steam()
{
    // stop() joins the worker, which can make new platform calls until then; only afterwards can
    // cancel_all catch the last of them and keep their answers from reaching a destroyed object.
    stop();
    cancel_all();
}

void cleaderboard_steam::cancel_all()
{
    service::cancel(m_find_call.exchange(0));
    service::cancel(m_init_call.exchange(0));
    service::cancel(m_rows_call.exchange(0));
    service::cancel(m_upload_call.exchange(0));
}

void cleaderboard_steam::platform_init()
{
    m_handle = 0;
    if (service::up()) {
        service::cancel(m_find_call.exchange(0));
        m_find_call = service::find_or_create_leaderboard(
            board_name, service::find_callback::bind<&cleaderboard_steam::on_find_cb>(this));
    }
    // Set even when the service is down, so that scores are still kept locally and the worker's
    // loop runs.
    m_enabled = true;
}

void cleaderboard_steam::on_find_cb(const service::find_result& result, bool io_failure)
{
    m_find_call = 0;
    // Without a board the handle stays 0 and the user's entry is not asked for.
    if (!result.found || io_failure)
        return;
    m_handle = result.board;
    service::cancel(m_init_call.exchange(0));
    m_init_call = service::download_entries(result.board, service::download_around_user, 0, 0,
                                            service::download_callback::bind<&cleaderboard_steam::on_init_cb>(this));
}

void cleaderboard_steam::on_init_cb(const service::download_result& result, bool)
{
    m_init_call = 0;
    if (result.count != 1)
        return;
    const service::leaderboard_entry& entry = result.entries[0];
    guard g(m_lock);
    m_played_seconds = u32(entry.detail);
    m_best_score = u32(entry.score);
    m_rank = entry.global_rank;
}

void cleaderboard_steam::platform_update_score(u32 score)
{
    guard g(m_lock);
    m_pending_score = score;
    // Adds the time since the last count and moves the start to now, so no second is counted
    // twice: from 10000 to 75000 adds 65 seconds. This happens even when the upload below is held
    // back.
    if (service::up() && m_start_time != 0) {
        const u32 now = game_clock();
        m_played_seconds += (now - m_start_time) / 1000;
        m_start_time = now;
    }
    const u32 now = process_clock();
    // Apart from commits, uploads are at least 60 seconds apart: one at 10000 sets the limit to
    // 70000, and a score at 30000 is only kept as pending.
    if (now < m_next_upload_ms || m_pending_score == 0)
        return;
    m_next_upload_ms = now + upload_interval_ms;
    service::cancel(m_upload_call.exchange(0));
    m_upload_call = service::upload_score_keep_best(m_handle, s32(m_pending_score), s32(m_played_seconds),
                                                    service::upload_callback::bind<&cleaderboard_steam::on_upload_cb>(this));
}

void cleaderboard_steam::on_upload_cb(const service::upload_result& result, bool io_failure)
{
    m_upload_call = 0;
    if (!result.success || io_failure)
        rlog("Score could not be uploaded to Steam\n");
}

void cleaderboard_steam::platform_commit_score()
{
    guard g(m_lock);
    // Lifts the limit so that a score held back goes out now. The pending score is cleared last,
    // because platform_update_score stores it again.
    m_next_upload_ms = 0;
    if (m_pending_score)
        platform_update_score(m_pending_score);
    m_pending_score = 0;
}

void cleaderboard_steam::platform_get_board_info(score_record* command)
{
    if (!service::up()) {
        if (command->callback)
            command->callback(u_vector<locale>(), locale());
        return;
    }
    {
        guard g(m_lock);
        // Stored before the request is made, so the answer finds it. A newer request replaces the
        // older one's callback and cancels its call.
        m_rows_callback = command->callback;
    }
    service::cancel(m_rows_call.exchange(0));
    m_rows_call = service::download_entries(m_handle, service::download_global, 1, 8,
                                            service::download_callback::bind<&cleaderboard_steam::on_download_cb>(this));
}

void cleaderboard_steam::on_download_cb(const service::download_result& result, bool)
{
    m_rows_call = 0;
    lb_entry rows[max_menu_rows];
    const u32 count = result.count < max_menu_rows ? result.count : max_menu_rows;
    board_callback callback;
    {
        guard g(m_lock);
        callback = m_rows_callback;
        for (u32 i = 0; i < count; ++i) {
            const service::leaderboard_entry& entry = result.entries[i];
            u32 detail = u32(entry.detail);
            lb_entry& row = rows[i];
            row = lb_entry{"", entry.global_rank, str_shared(service::persona_name(entry.user)), entry.score, 0, 0};
            // The user's own row is shown from the local fields, because the board may lag behind
            // an upload still held back. Its score can then be too high for its place, which the
            // sort in format_rows settles.
            if (entry.user == service::user_id()) {
                row.prefix = "*";
                detail = m_played_seconds;
                row.score = s32(m_best_score > m_pending_score ? m_best_score : m_pending_score);
            }
            // A detail of 3725 gives 1 hour and 2 minutes; the excluded value leaves the time at
            // 0:00.
            if (detail != no_detail) {
                row.hours = s32(detail / 3600);
                row.minutes = s32(detail % 3600 / 60);
            }
        }
    }
    u_vector<locale> texts;
    format_rows(rows, count, texts);
    if (callback)
        callback(texts, locale());
}

void cleaderboard_steam::format_rows(lb_entry* rows, u32 count, u_vector<locale>& out)
{
    if (count == 0)
        return;
    // Read before the sort, which may move this row. On a page starting at rank 1, a user's row
    // lifted from third to first is shown as 1 and the two it passed as 2 and 3.
    s32 rank = rows[0].rank;
    _shell_sort(rows, count, entry_pred);
    for (u32 i = 0; i < count; ++i, ++rank) {
        char text[160];
        // The user's row could read "*1|name|900|1:02"; a text too long for the buffer is cut.
        snprintf(text, sizeof(text), "%s%d|%s|%d|%d:%.2d", rows[i].prefix, rank, rows[i].name.c_str(), rows[i].score,
                 rows[i].hours, rows[i].minutes);
        if (!grown(out.push_back(locale::name(str_shared(text))), "leaderboard rows"))
            break;
    }
}
