/*
 * Answers platform requests from memory and small files, and queues each answer instead of calling
 * back at once. A request takes the lock of the one shared state, does its work there, file access
 * included, and appends a pending item. run_callbacks() later takes the items out one by one and
 * calls their delegates with the lock released. init() must come first, and the achievement calls
 * also need request_current_stats(). Achievements reach the disk through store_stats(), a
 * leaderboard when an upload changes it.
 */
#include "platform/service/service.h"

#include <stdlib.h>
#include <string.h>

#include "core/fs/os_file.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/mutex.h"
#include "core/u_core.h"

namespace platform_service {

namespace {

// The service's files live in a folder of their own in the user data folder.
constexpr char service_folder[] = "platform_service/";
constexpr char stats_file[] = "platform_service/stats.bin";
constexpr u32 stats_magic = 0x31535356;   // "VSS1"
constexpr u32 board_magic = 0x31424c56;   // "VLB1"
// Bounds the count read from either file and also the achievements that can be added, so a saved
// statistics file keeps to a count that parse_achievements() accepts.
constexpr u32 max_records = 4096;
constexpr u32 max_boards = 8;
constexpr u32 max_registrations = 32;

// Boards sit in a fixed array and are not removed singly, so a handle, which is the slot index
// plus one, stays valid until shutdown().
struct board {
    char name[max_name_length + 1];
    u_vector<board_row> rows;   // best score first
};

struct registration {
    u32 id;
    callback_kind kind;
    callback function;
};

enum pending_kind : u32 { pending_callback, pending_find, pending_download, pending_upload };

// One queued answer. `kind` tells which delegate and result are filled in. Results are held by
// value, so an answer shows the state at the time of the request, not at delivery.
struct pending {
    call_id id;
    pending_kind kind;
    callback_event event;
    find_callback on_find;
    download_callback on_download;
    upload_callback on_upload;
    find_result found;
    download_result downloaded;
    upload_result uploaded;
};

// The helpers below that take a state& do not lock; their caller must already hold `lock`.
struct state {
    threading::mutex lock{"platform_service"};
    bool up = false;
    bool stats_loaded = false;
    char language[32] = "english";
    u_vector<achievement_record> achievements;
    board boards[max_boards];
    u32 board_count = 0;
    registration registrations[max_registrations] = {};
    u32 next_registration = 1;
    call_id next_call = 1;
    u_vector<pending> queue;
};

state& the_state()
{
    static state s;
    return s;
}

using guard = threading::scoped_lock<threading::mutex>;

// Little-endian reading with the length checked before every field.
struct cursor {
    const u8* data;
    u32 size;
    // Never passes `size`, so `size - at` in the checks cannot wrap below zero.
    u32 at = 0;

    bool u8v(u8& v)
    {
        if (size - at < 1)
            return false;
        v = data[at++];
        return true;
    }
    bool u32v(u32& v)
    {
        if (size - at < 4)
            return false;
        // Built byte by byte, so neither alignment nor the host's byte order matters: 56 53 53 31
        // gives 0x31535356.
        v = u32(data[at]) | u32(data[at + 1]) << 8 | u32(data[at + 2]) << 16 | u32(data[at + 3]) << 24;
        at += 4;
        return true;
    }
    bool u64v(u64& v)
    {
        u32 lo, hi;
        if (!u32v(lo) || !u32v(hi))
            return false;
        v = u64(hi) << 32 | lo;
        return true;
    }
    bool bytes(char* out, u32 count)
    {
        if (size - at < count)
            return false;
        memcpy(out, data + at, count);
        at += count;
        return true;
    }
};

// Once a push fails, `ok` stays false and later puts add nothing. Callers can therefore build a
// whole file without checks, and write_file() tests once before it opens anything.
struct writer_buffer {
    u_vector<u8> bytes;
    bool ok = true;

    void put(const void* p, u32 n)
    {
        const u8* b = static_cast<const u8*>(p);
        for (u32 i = 0; i < n && ok; ++i)
            ok = bytes.push_back(b[i]);
    }
    void put32(u32 v)
    {
        const u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
        put(b, 4);
    }
    void put64(u64 v)
    {
        put32(u32(v));
        put32(u32(v >> 32));
    }
};

// The safe writer makes the user data folder but no folder inside it.
void make_service_folder()
{
    const char* user_folder = core.user_data_folder();
    char folder[vfs::long_path_size];
    const int length = snprintf(folder, sizeof(folder), "%s%s", user_folder, service_folder);
    if (user_folder[0] && length > 0 && u32(length) < sizeof(folder))
        vfs::path_build_os(folder);
}

bool write_file(const char* name, const writer_buffer& buffer)
{
    if (!buffer.ok) {
        rlog("! platform service: out of memory writing \"%s\"", name);
        return false;
    }
    make_service_folder();
    gtl::intrusive_ptr<vfs::iwriter> file = vfs::wopen_safe(name, true);
    if (!file) {
        rlog("! platform service: cannot write \"%s\"", name);
        return false;
    }
    file->w(buffer.bytes.data(), buffer.bytes.size());
    if (!file->close()) {
        rlog("! platform service: writing \"%s\" failed", name);
        return false;
    }
    return true;
}

// Reads a checksummed user-folder file and hands its bytes to `parse`; a
// missing file is simply empty, a damaged one is logged by the reader.
template <class Parse>
void read_file(const char* name, Parse parse)
{
    if (!vfs::exist_safe(name))
        return;
    u8* data = nullptr;
    u32 size = 0;
    if (!vfs::read_direct(name, true, data, size)) {
        rlog("~ platform service: \"%s\" is damaged, starting empty", name);
        return;
    }
    // `parse` has to copy what it keeps, because the buffer is given back right after it returns.
    parse(data, size);
    memory().main_realloc(data, 0, 0, "platform_service");
}

void board_file_name(const board& b, char (&out)[128])
{
    snprintf(out, sizeof(out), "%s%s.lb", service_folder, b.name);
}

void load_achievements(state& s)
{
    s.achievements.clear();
    read_file(stats_file, [&](const u8* data, u32 size) { parse_achievements(data, size, s.achievements); });
}

// Each record is a length byte, the name without its terminator and a byte for the flag, so "abc"
// takes 5 bytes. The length fits its byte because names are held to 63 characters.
bool save_achievements(state& s)
{
    writer_buffer out;
    out.put32(stats_magic);
    out.put32(s.achievements.size());
    for (const achievement_record& record : s.achievements) {
        const u8 length = u8(strlen(record.name));
        out.put(&length, 1);
        out.put(record.name, length);
        const u8 achieved = record.achieved ? 1 : 0;
        out.put(&achieved, 1);
    }
    return write_file(stats_file, out);
}

// Magic and count take 8 bytes and each row 16, so two rows make a 40-byte buffer.
// parse_leaderboard() counts on that row size.
void save_board(const board& b)
{
    writer_buffer out;
    out.put32(board_magic);
    out.put32(b.rows.size());
    for (const board_row& row : b.rows) {
        out.put64(row.user);
        out.put32(u32(row.score));
        out.put32(u32(row.detail));
    }
    char name[128];
    board_file_name(b, name);
    write_file(name, out);
}

// The strict comparison leaves equal scores in place, so a row pushed at the end settles below its
// ties. Pushing 40 after 50 and 30 gives 50, 40, 30.
void sort_rows(board& b)
{
    // Insertion sort, highest score first; boards hold few rows.
    for (u32 i = 1; i < b.rows.size(); ++i)
        for (u32 j = i; j > 0 && b.rows[j - 1].score < b.rows[j].score; --j) {
            const board_row t = b.rows[j];
            b.rows[j] = b.rows[j - 1];
            b.rows[j - 1] = t;
        }
}

board* find_board(state& s, leaderboard_handle handle)
{
    return handle >= 1 && handle <= s.board_count ? &s.boards[handle - 1] : nullptr;
}

s32 user_row(const board& b)
{
    for (u32 i = 0; i < b.rows.size(); ++i)
        if (b.rows[i].user == local_user_id)
            return s32(i);
    return -1;
}

achievement_record* find_achievement(state& s, const char* name)
{
    for (achievement_record& record : s.achievements)
        if (strcmp(record.name, name) == 0)
            return &record;
    return nullptr;
}

// Numbers the item and appends it. A result of 0 means that there was no memory and no answer will
// come.
call_id queue(state& s, pending& item)
{
    item.id = s.next_call++;
    if (!s.queue.push_back(item)) {
        rlog("! platform service: out of memory queuing an answer");
        return 0;
    }
    return item.id;
}

void queue_event(state& s, callback_kind kind, bool ok)
{
    pending item{};
    item.kind = pending_callback;
    item.event = callback_event{u32(kind), offline_app_id, ok};
    queue(s, item);
}

void deliver(const pending& item)
{
    switch (item.kind) {
    case pending_callback: {
        // The delegates are copied under the lock and called after its release, so a handler may
        // register, unregister or make requests. Registrations are looked up at delivery, so one
        // made after the event was queued hears it too.
        state& s = the_state();
        callback targets[max_registrations];
        u32 count = 0;
        {
            guard g(s.lock);
            for (const registration& r : s.registrations)
                if (r.id && r.kind == item.event.kind)
                    targets[count++] = r.function;
        }
        for (u32 i = 0; i < count; ++i)
            targets[i](item.event);
        break;
    }
    case pending_find:
        // A request may come with an empty delegate: its work is done and the answer is dropped.
        if (item.on_find)
            item.on_find(item.found, false);
        break;
    case pending_download:
        if (item.on_download)
            item.on_download(item.downloaded, false);
        break;
    case pending_upload:
        if (item.on_upload)
            item.on_upload(item.uploaded, false);
        break;
    }
}

}  // namespace

bool parse_achievements(const u8* data, u32 size, u_vector<achievement_record>& out)
{
    out.clear();
    cursor in{data, size};
    u32 magic = 0, count = 0;
    if (!in.u32v(magic) || magic != stats_magic || !in.u32v(count) || count > max_records) {
        rlog("! platform service: the statistics file has a bad header");
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        // Zeroed because bytes() adds no terminator: at most 63 characters go into 64, so the name
        // always ends in a zero.
        achievement_record record{};
        u8 length = 0, achieved = 0;
        // A zero inside the name is refused, since strcmp and strlen would see a shorter name than
        // the file holds. The record is pushed before its flag is set, which is why the flag goes
        // to out.back() below.
        if (!in.u8v(length) || length == 0 || length > max_name_length || !in.bytes(record.name, length) ||
            !in.u8v(achieved) || memchr(record.name, 0, length) || !out.push_back(record)) {
            rlog("! platform service: the statistics file is damaged at record %u", i);
            out.clear();
            return false;
        }
        out.back().achieved = achieved != 0;
    }
    return true;
}

bool parse_leaderboard(const u8* data, u32 size, u_vector<board_row>& out)
{
    out.clear();
    cursor in{data, size};
    u32 magic = 0, count = 0;
    // Once the count is known to fit in the bytes after the header, the reads in the loop cannot
    // fail, so their results are not checked. Of 40 bytes 32 follow the header, which allows 2
    // rows at most.
    if (!in.u32v(magic) || magic != board_magic || !in.u32v(count) || count > max_records ||
        count > (size - in.at) / 16) {
        rlog("! platform service: the leaderboard file has a bad header");
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        board_row row{};
        u32 score = 0, detail = 0;
        in.u64v(row.user);
        in.u32v(score);
        in.u32v(detail);
        row.score = s32(score);
        row.detail = s32(detail);
        if (!out.push_back(row)) {
            rlog("! platform service: out of memory reading the leaderboard");
            out.clear();
            return false;
        }
    }
    return true;
}

bool init()
{
    state& s = the_state();
    guard g(s.lock);
    if (s.up)
        return false;
    s.up = true;
    s.stats_loaded = false;
    load_achievements(s);
    return true;
}

// Drops waiting answers and any achievement set since the last store_stats(). Registrations, the
// language and both id counters survive, so handlers still hear events after another init() and
// old call ids are not given out again.
void shutdown()
{
    state& s = the_state();
    guard g(s.lock);
    s.up = false;
    s.stats_loaded = false;
    s.achievements.release();
    for (u32 i = 0; i < s.board_count; ++i)
        s.boards[i].rows.release();
    s.board_count = 0;
    s.queue.release();
}

bool up()
{
    state& s = the_state();
    guard g(s.lock);
    return s.up;
}

void run_callbacks()
{
    // The loop ends only at an empty queue, so an answer queued by a callback is delivered within
    // the same call.
    state& s = the_state();
    // One answer at a time, taken under the lock: a callback may issue new
    // requests or cancel answers still waiting.
    for (;;) {
        pending item;
        {
            guard g(s.lock);
            if (s.queue.empty())
                return;
            item = s.queue.front();
            s.queue.erase(0u);
        }
        deliver(item);
    }
}

bool logged_on() { return up(); }
u64 user_id() { return local_user_id; }

const char* persona_name(u64 user)
{
    if (user != local_user_id)
        return "";
    const char* name = getenv("USER");
    return name && *name ? name : "Player";
}

u32 app_id() { return offline_app_id; }

const char* game_language()
{
    return the_state().language;
}

void set_game_language(const char* language)
{
    state& s = the_state();
    guard g(s.lock);
    snprintf(s.language, sizeof(s.language), "%s", language ? language : "");
}

bool overlay_enabled() { return false; }

u32 register_callback(callback_kind kind, const callback& function)
{
    state& s = the_state();
    guard g(s.lock);
    for (registration& r : s.registrations)
        if (!r.id) {
            r = registration{s.next_registration++, kind, function};
            return r.id;
        }
    rlog("! platform service: too many callback registrations");
    return 0;
}

void unregister_callback(u32 id)
{
    state& s = the_state();
    guard g(s.lock);
    for (registration& r : s.registrations)
        if (id && r.id == id)
            r = registration{};
}

bool request_current_stats()
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up)
        return false;
    // Set here and not on delivery, so the achievement calls work as soon as this returns true.
    s.stats_loaded = true;
    queue_event(s, cb_user_stats_received, true);
    return true;
}

bool get_achievement(const char* name, bool& achieved)
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up || !s.stats_loaded || !name || strlen(name) > max_name_length)
        return false;
    const achievement_record* record = find_achievement(s, name);
    // An unknown name is no error: `achieved` becomes false and the call succeeds. On the failing
    // path above it is left untouched.
    achieved = record && record->achieved;
    return true;
}

// Changes memory only. Setting an achievement twice succeeds both times; a new one fails when the
// list is full or memory runs out.
bool set_achievement(const char* name)
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up || !s.stats_loaded || !name || !*name || strlen(name) > max_name_length)
        return false;
    if (achievement_record* record = find_achievement(s, name)) {
        record->achieved = true;
        return true;
    }
    achievement_record record{};
    snprintf(record.name, sizeof(record.name), "%s", name);
    record.achieved = true;
    return s.achievements.size() < max_records && s.achievements.push_back(record);
}

bool store_stats()
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up || !s.stats_loaded)
        return false;
    // The file is written right here, under the lock. The return value says only that the request
    // was taken; the outcome travels in the event.
    const bool ok = save_achievements(s);
    queue_event(s, cb_user_stats_stored, ok);
    return true;
}

call_id find_or_create_leaderboard(const char* name, const find_callback& answer)
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up || !name || !*name || strlen(name) > max_name_length)
        return 0;
    pending item{};
    item.kind = pending_find;
    item.on_find = answer;
    for (u32 i = 0; i < s.board_count; ++i)
        if (strcmp(s.boards[i].name, name) == 0)
            item.found = find_result{i + 1, true};
    // The first use of a name takes a slot and reads its file; without a file the board is empty
    // but still counts as found. When other names hold all 8 slots, the answer has `found` false
    // and board 0.
    if (!item.found.found && s.board_count < max_boards) {
        board& b = s.boards[s.board_count++];
        snprintf(b.name, sizeof(b.name), "%s", name);
        b.rows.clear();
        char file[128];
        board_file_name(b, file);
        read_file(file, [&](const u8* data, u32 size) { parse_leaderboard(data, size, b.rows); });
        // The parser does not check the order, and ranks are taken from row positions.
        sort_rows(b);
        item.found = find_result{s.board_count, true};
    }
    return queue(s, item);
}

call_id download_entries(leaderboard_handle handle, download_kind kind, s32 from, s32 to,
                         const download_callback& answer)
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up)
        return 0;
    pending item{};
    item.kind = pending_download;
    item.on_download = answer;
    item.downloaded.board = handle;
    if (const board* b = find_board(s, handle)) {
        // Ranks 1 to 3 become rows 0 to 2.
        s64 first = from - 1, last = to - 1;   // row indexes
        if (kind == download_around_user) {
            const s32 mine = user_row(*b);
            // A user in row 5 asking for -2 to 2 gets rows 3 to 7, which are ranks 4 to 8. Without
            // a row of his own the range is 1 to 0, which is empty.
            first = mine < 0 ? 1 : s64(mine) + from;
            last = mine < 0 ? 0 : s64(mine) + to;
        }
        // Only the start is raised, so a user in row 0 asking for -2 to 2 gets just rows 0 to 2.
        // The loop limits the end, by the rows there are and by the room in the answer.
        if (first < 0)
            first = 0;
        for (s64 i = first; i <= last && i < s64(b->rows.size()) && item.downloaded.count < max_download_entries; ++i) {
            const board_row& row = b->rows[u32(i)];
            item.downloaded.entries[item.downloaded.count++] =
                leaderboard_entry{row.user, s32(i + 1), row.score, row.detail};
        }
    }
    return queue(s, item);
}

call_id upload_score_keep_best(leaderboard_handle handle, s32 score, s32 detail, const upload_callback& answer)
{
    state& s = the_state();
    guard g(s.lock);
    if (!s.up)
        return 0;
    pending item{};
    item.kind = pending_upload;
    item.on_upload = answer;
    item.uploaded = upload_result{handle, false, false, score, 0};
    if (board* b = find_board(s, handle)) {
        // A stored row gives way only to a strictly higher score, so a tie keeps the old detail.
        // With 40 stored, an upload of 30 changes nothing, and the answer carries the score 30
        // with the rank of the 40.
        s32 mine = user_row(*b);
        if (mine < 0 && b->rows.push_back(board_row{local_user_id, score, detail})) {
            item.uploaded.score_changed = true;
        } else if (mine >= 0 && b->rows[u32(mine)].score < score) {
            b->rows[u32(mine)] = board_row{local_user_id, score, detail};
            item.uploaded.score_changed = true;
        }
        sort_rows(*b);
        // Sorting may have moved the row, so it is looked up again. It is still -1 after a failed
        // push, which gives rank 0 and no success.
        mine = user_row(*b);
        item.uploaded.success = mine >= 0;
        item.uploaded.global_rank = mine + 1;
        if (item.uploaded.score_changed)
            save_board(*b);
    }
    return queue(s, item);
}

// Reaches only answers still in the queue; one that run_callbacks() has already taken out is
// delivered all the same.
void cancel(call_id id)
{
    state& s = the_state();
    guard g(s.lock);
    for (u32 i = 0; i < s.queue.size(); ++i)
        if (id && s.queue[i].id == id) {
            s.queue.erase(i);
            return;
        }
}

u32 file_size(const char*) { return 0; }
s32 file_read(const char*, void*, u32) { return 0; }
bool file_write(const char*, const void*, u32) { return false; }

}  // namespace platform_service
