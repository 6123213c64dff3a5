#pragma once
// The scored level's leaderboard: while "Tuvo\dlc_tower1" runs, the signed-in
// user's score and time played on it are kept and uploaded to the platform
// service's board "VELDA_LEADERBOARD", and the menus can ask for its top rows.
//
// cleaderboard is the platform-neutral part with a worker thread
// "cleaderboard proc" and a command queue; cleaderboard_steam talks to the
// platform service. The game owns the object: start() after making it,
// stop() (which joins the worker) before destroying it. Callers on any
// thread queue commands under "score_queue_mutex"; the worker makes the
// platform calls, and the service's answers arrive on the main thread while
// its callbacks run. The score fields are guarded by the queue lock.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/threading/mutex.h"
#include "core/threading/thread.h"
#include "core/types.h"
#include "platform/service/service.h"
#include "vEdiroz/services/locale.h"

class engine_timing;

// One fetched row of the board.
struct lb_entry {
    const char* prefix;   // "*" for the signed-in user's row, else ""
    s32 rank;
    str_shared name;
    s32 score;
    s32 hours;
    s32 minutes;
};

// True when b's score is smaller than a's.
inline bool entry_pred(const lb_entry& a, const lb_entry& b) { return b.score < a.score; }

class cleaderboard {
public:
    using board_callback = fastdelegate::FastDelegate2<const u_vector<locale>&, const locale&>;

    enum e_kind : u32 { kind_upload = 0, kind_fetch = 2, kind_reset = 3, kind_stop = 4, kind_none = 5 };

    struct score_record {
        u32 kind;
        s32 first;
        s32 second;
        board_callback callback;
    };

    static constexpr const char* board_name = "VELDA_LEADERBOARD";
    static constexpr u32 upload_interval_ms = 60000;
    static constexpr u32 start_delay_ms = 1000;

    // The level that is scored (interned at start-up).
    static const str_shared& score_level();
    // The game clock read by the worker; set by the engine. Null reads 0.
    static void set_timing(const engine_timing* timing);
    // The process clock in milliseconds; tests may replace it.
    using clock_fn = u32 (*)();
    static void set_process_clock(clock_fn clock);
    // The running instance (the one started last), or null.
    static cleaderboard* running();

    static cleaderboard* create_instance();

    cleaderboard();
    virtual ~cleaderboard();
    cleaderboard(const cleaderboard&) = delete;
    cleaderboard& operator=(const cleaderboard&) = delete;

    // Spawns the worker unless the "Oska" edition is installed; it waits
    // `delay_ms` before it initialises the platform. False when no worker
    // was started.
    bool start(u32 delay_ms = start_delay_ms);
    // Clears enabled and suspended, wakes the worker and waits until it has
    // left; then platform_finalize. Safe to call twice.
    void stop();

    // Both hide the engine pop-up "leaderboard_not_signed_in"; signin also
    // sets the suspended flag and wakes the worker.
    void signin(bool suspended);
    void clear_popup();
    bool ready() { return platform_ready(); }
    bool valid_connection(bool&) { return true; }
    void restore_connection(bool) {}
    void check_connection(bool);

    void score(u32 value);
    void add_score(u32 delta);
    void local_score(u32 value);
    void reset_score();
    void get_board_info(int first, int count, const board_callback& callback);

    bool enabled() const { return m_enabled.load(); }
    bool suspended() const { return m_suspended.load(); }
    u32 local_score() const;
    u32 current_score() const;
    u32 best_score() const;
    s32 rank() const;
    u32 played_seconds() const;
    u32 queued() const;

protected:
    virtual void platform_init() {}
    virtual void platform_finalize() {}
    virtual bool platform_ready();
    virtual void platform_update_score(u32) {}
    virtual void platform_commit_score() {}
    virtual void platform_get_board_info(score_record*) {}
    virtual bool init_context() { return false; }
    virtual void destroy_context() {}

    static u32 game_clock();
    static u32 process_clock();
    void queue_command(const score_record& record);

    u_vector<score_record> m_queue;
    u32 m_next_upload_ms = 0;
    u32 m_pending_score = 0;
    mutable threading::mutex m_lock{"score_queue_mutex"};
    threading::semaphore m_wake;
    u32 m_local_score = 0;
    u32 m_current_score = 0;
    u32 m_best_score = 0;
    u32 m_start_time = 0;
    u32 m_played_seconds = 0;
    s32 m_rank = 1;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_suspended{false};

private:
    void proc(void*);
    bool next_command(score_record& out);
    void note_level_start();

    std::atomic<bool> m_stopping{false};
    // The worker while it runs, joined by stop(); written by the starting
    // and stopping thread only.
    SDL_Thread* m_thread = nullptr;
    u32 m_delay_ms = start_delay_ms;
};

class cleaderboard_steam final : public cleaderboard {
public:
    cleaderboard_steam() = default;
    ~cleaderboard_steam() override;

    platform_service::leaderboard_handle handle() const { return m_handle; }

    // Sorts a downloaded page, best first, and makes the menu rows from it
    // with ranks running on from the first row's rank. Public for the tests.
    static void format_rows(lb_entry* rows, u32 count, u_vector<locale>& out);

protected:
    void platform_init() override;
    void platform_update_score(u32 score) override;
    void platform_commit_score() override;
    void platform_get_board_info(score_record* command) override;

private:
    void on_find_cb(const platform_service::find_result& result, bool io_failure);
    void on_init_cb(const platform_service::download_result& result, bool io_failure);
    void on_download_cb(const platform_service::download_result& result, bool io_failure);
    void on_upload_cb(const platform_service::upload_result& result, bool io_failure);
    void cancel_all();

    std::atomic<platform_service::leaderboard_handle> m_handle{0};
    std::atomic<platform_service::call_id> m_find_call{0};
    std::atomic<platform_service::call_id> m_init_call{0};
    std::atomic<platform_service::call_id> m_rows_call{0};
    std::atomic<platform_service::call_id> m_upload_call{0};
    board_callback m_rows_callback;
};
