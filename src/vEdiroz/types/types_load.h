#pragma once
// This folder, vEdiroz/types/, holds the loader of type tables (below), the
// head of their records (user_data_rec.h) and the rule for records cut short
// (record_defaults.h). The engine reads its language table with it; the
// game's records are in game/records/.
//
// Type tables: lists of small named records read once at start-up that give
// a meaning to the numeric type ids of level files, saves and scripts
// (languages, sound types, hit types, ...).
//
// The table named N with the file name F (N unless the caller names
// another) is the archive in the chunk "content\scripts\" + F + ".bin" of
// "content\config.bin" (found through cengine::load_config): its options
// byte, then one array named N of "rec_%04d" records, each read by the
// record's own load. After loading, the table is in the order of the
// record's `less` (user_data_rec: ascending id) and the optional token list
// holds {name text, id} per record (in table order, or sorted by name),
// then a terminator {null, 0}.
//
//   types_load<cgame::sound_type_rec>()(m_sound_types, &m_sound_type_tokens, "sound_type", 0, nullptr, "types");
//   types_load_notok<language_type_rec>()(m_languages, "language_type", 0, nullptr, "types");
//
// A record type offers load(u_archive&), save(u_archive&) const and
// static less(a, b). Loading again replaces the records and the tokens.
// Token names point into the records' interned names: the list is valid
// while the table is neither reloaded nor destroyed.
//
// Bad content: a missing or empty chunk, an archive that cannot be made or
// a missing array gives a "!G" line naming the table, an empty table and a
// token list holding only the terminator. A record without a name gives a
// token without one, which ends the list for its readers: one "!G" line
// names the table. Beyond 65,535 records the first 65,535 stay, with a
// "!G" line; a record cut short by the end of the data is dropped and ends
// the table, with a "!G" line.
//
// Main thread, before the first frame; afterwards tables are only read.

#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/containers/u_vector.h"
#include "core/strings/u_string.h"
#include "vEdiroz/types/user_data_rec.h"

using u_tokens = u_vector<u_token>;

// The archive in the chunk of the table file `file` of "content\config.bin";
// null, with a "!G" line naming `table`, when the chunk is missing or empty
// or no archive can be made.
u_archive_ptr types_open(const char* table, const char* file);

// Logs the table's "!G" lines of types_load.h's header.
void types_report_missing_array(const char* table);
void types_report_too_many(const char* table, u32 count);
void types_report_cut_short(const char* table, u32 index);
// One "!G" line when a token before the terminator has no name: readers
// of the list take it for the end.
void types_report_nameless(const char* table, const u_tokens& tokens);

// Rebuilds `tokens` from the loaded table: {name text, or null for an empty
// name, id} per
// record, sorted by name (bytes as unsigned, a missing name as "") when
// `sort_by_name` is not 0, then the terminator.
void types_sort_tokens(u_tokens& tokens);
template <class Record>
void create_tokens(const u_vector<Record>& table, u_tokens& tokens, int sort_by_name)
{
    tokens.release();
    grown(tokens.reserve(table.size()), "type table tokens");
    for (const Record& record : table) {
        const char* name = record.name.size() == 0 ? nullptr : record.name.c_str();
        if (!grown(tokens.push_back(u_token{name, record.id}), "type table tokens"))
            break;
    }
    if (sort_by_name)
        types_sort_tokens(tokens);
    // A full list gives up its last token so that it stays terminated.
    if (!grown(tokens.push_back(u_token{nullptr, 0}), "type table tokens") && !tokens.empty())
        tokens.back() = u_token{nullptr, 0};
}

// Reads the array of one table, appending one record per element in file
// order.
template <class Record>
struct types_loader_saver {
    const char* table;

    void load(u_vector<Record>& records, const u_archive_ptr& in) const
    {
        auto rows = in->r_array(0, table, "rec_%04d");
        if (!rows) {
            types_report_missing_array(table);
            return;
        }
        u32 count = rows->count();
        if (count > u_vector<Record>::max_count) {
            types_report_too_many(table, count);
            count = u_vector<Record>::max_count;
        }
        grown(records.reserve(count), table);
        for (auto* row = rows->next(); *row && records.size() < count; row = rows->next()) {
            Record* record = records.emplace_back();
            if (!grown(record != nullptr, table))
                return;
            record->load(**row);
            if ((*row)->failed()) {
                types_report_cut_short(table, records.size() - 1);
                records.pop_back();
                return;
            }
        }
    }
};

template <class Record, class Loader = types_loader_saver<Record>>
struct types_load_notok {
    // `file` null: the table's name. The last three texts are group names
    // callers pass; they change nothing.
    void operator()(u_vector<Record>& table, const char* name, int, const char* file = nullptr,
                    const char* = nullptr, const char* = nullptr, const char* = nullptr) const
    {
        table.release();
        if (u_archive_ptr in = types_open(name, file ? file : name))
            Loader{name}.load(table, in);
        _shell_sort(table.data(), table.size(), [](const Record& a, const Record& b) { return Record::less(a, b); });
    }
};

template <class Record, class Loader = types_loader_saver<Record>>
struct types_load {
    // `tokens` null: no token list. `sort_by_name` not 0 sorts the tokens by
    // name. Otherwise as types_load_notok.
    void operator()(u_vector<Record>& table, u_tokens* tokens, const char* name, int sort_by_name,
                    const char* file = nullptr, const char* = nullptr, const char* = nullptr,
                    const char* = nullptr) const
    {
        types_load_notok<Record, Loader>()(table, name, 0, file);
        if (tokens) {
            create_tokens(table, *tokens, sort_by_name);
            types_report_nameless(name, *tokens);
        }
    }
};
