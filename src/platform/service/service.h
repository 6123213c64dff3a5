#pragma once
// The game-platform service: an offline, local stand-in for an online
// platform. It offers a signed-in local user, achievements and statistics,
// leaderboards, an (empty) cloud storage, the game language and the overlay
// query. Achievements and leaderboards are kept in checksummed files in the
// user data folder; nothing is ever sent anywhere.
//
// Requests may come from any thread (the leaderboard worker asks from its
// own). Answers are never delivered at once: callbacks and call results are
// queued and run on the main thread by run_callbacks(), which the engine
// calls once per frame from xbox_state::peek_message.

#include "core/containers/u_vector.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"

namespace platform_service {

using call_id = u64;   // 0: no call
using leaderboard_handle = u64;   // 0: no board

constexpr u32 offline_app_id = 0x7e1da;
constexpr u64 local_user_id = 0x0110000100007e1dull;
constexpr u32 max_name_length = 63;
constexpr u32 max_download_entries = 16;

enum callback_kind : u32 {
    cb_user_stats_received,
    cb_user_stats_stored,
    cb_user_achievement_stored,
    cb_dlc_installed,
    callback_kind_count
};

struct callback_event {
    u32 kind;
    u64 game_id;
    bool ok;
};
using callback = fastdelegate::FastDelegate<void(const callback_event&)>;

struct leaderboard_entry {
    u64 user;
    s32 global_rank;   // 1 for the best score
    s32 score;
    s32 detail;
};

struct find_result {
    leaderboard_handle board;
    bool found;
};

enum download_kind : u32 { download_global, download_around_user };

struct download_result {
    leaderboard_handle board;
    u32 count;
    leaderboard_entry entries[max_download_entries];
};

struct upload_result {
    leaderboard_handle board;
    bool success;
    bool score_changed;
    s32 score;
    s32 global_rank;
};

using find_callback = fastdelegate::FastDelegate<void(const find_result&, bool io_failure)>;
using download_callback = fastdelegate::FastDelegate<void(const download_result&, bool io_failure)>;
using upload_callback = fastdelegate::FastDelegate<void(const upload_result&, bool io_failure)>;

// Start and stop. init() reads the achievements file of the user data
// folder; false only when the service is already up.
bool init();
void shutdown();
bool up();

// Runs the queued callbacks and call results, oldest first. Main thread.
void run_callbacks();

// User.
bool logged_on();
u64 user_id();
// The persona name of a user: the local user's login name (or "Player");
// empty for anybody else.
const char* persona_name(u64 user);
u32 app_id();
// The game language, a lower-case English word ("english" unless set).
const char* game_language();
void set_game_language(const char* language);
bool overlay_enabled();

// Callback registrations; the id is never 0. Unregistering twice is harmless.
u32 register_callback(callback_kind kind, const callback& function);
void unregister_callback(u32 registration);

// Statistics. Before request_current_stats has been answered the achievement
// calls fail. A name longer than max_name_length fails.
bool request_current_stats();
bool get_achievement(const char* name, bool& achieved);
bool set_achievement(const char* name);
// Writes the achievements file; the stored callback reports the outcome.
bool store_stats();

// Leaderboards, by name (descending, numeric). Each request returns its call
// id (0 when the service is down); cancel() drops an answer not yet run.
call_id find_or_create_leaderboard(const char* name, const find_callback& answer);
// Global: ranks from..to (1-based). Around the user: from..to relative to
// the user's row (0..0 is the user's own row, when there is one).
call_id download_entries(leaderboard_handle board, download_kind kind, s32 from, s32 to,
                         const download_callback& answer);
// Keeps the better of the stored and the new score; the detail goes with
// the kept score.
call_id upload_score_keep_best(leaderboard_handle board, s32 score, s32 detail,
                               const upload_callback& answer);
void cancel(call_id id);

// Remote storage: there is no cloud copy. Sizes are 0, reads find nothing
// and writes are refused.
u32 file_size(const char* name);
s32 file_read(const char* name, void* data, u32 size);
bool file_write(const char* name, const void* data, u32 size);

// The file readers, for the fuzz targets and the tests: bad data gives a log
// line and false, leaving `out` empty.
struct achievement_record {
    char name[max_name_length + 1];
    bool achieved;
};
struct board_row {
    u64 user;
    s32 score;
    s32 detail;
};
bool parse_achievements(const u8* data, u32 size, u_vector<achievement_record>& out);
bool parse_leaderboard(const u8* data, u32 size, u_vector<board_row>& out);

}  // namespace platform_service
