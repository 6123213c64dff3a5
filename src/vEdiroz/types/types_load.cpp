/*
 * Holds the parts of table loading that do not depend on the record type, so the templates in the
 * header can share them. types_open turns a table's file name into an archive or null, the report
 * functions log what the loaders find wrong, and types_sort_tokens orders the token list before it
 * is terminated.
 */
#include "vEdiroz/types/types_load.h"

#include <cstring>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "vEdiroz/engine/cengine.h"

void user_data_rec::load(u_archive& in)
{
    name = in.r_str(0, "name");
    id = in.r_u32(0, "id");
}

void user_data_rec::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    out.w_u32(0, "id", "u32", id);
}

u_archive_ptr types_open(const char* table, const char* file)
{
    char path[1024];
    // For the file "types" the path becomes "content\scripts\types.bin".
    sz_printf(path, sizeof(path), "%s%s%s", "content\\scripts\\", file, ".bin");
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    if (chunk->size() <= 0) {
        rlog("!G type table \"%s\": \"%s\" is missing or empty in \"content\\config.bin\"", table, path);
        return nullptr;
    }
    u_archive_ptr in = create_u_archive_stream(chunk);
    if (!in)
        rlog("!G type table \"%s\": no archive can be made over \"%s\"", table, path);
    return in;
}

void types_report_missing_array(const char* table)
{
    rlog("!G type table \"%s\": its archive holds no array \"%s\"", table, table);
}

void types_report_too_many(const char* table, u32 count)
{
    rlog("!G type table \"%s\": %u records, only the first 65535 are kept", table, count);
}

void types_report_cut_short(const char* table, u32 index)
{
    rlog("!G type table \"%s\": record %u is cut short; the table ends before it", table, index);
}

void types_report_nameless(const char* table, const u_tokens& tokens)
{
    // The last token is the terminator and is skipped. Writing the bound as i + 1 keeps an empty
    // list from wrapping the unsigned size.
    for (u32 i = 0; i + 1 < tokens.size(); ++i) {
        if (!tokens[i].name) {
            rlog("!G type table \"%s\": the record with id %u has no name; its token ends the token list", table,
                 tokens[i].value);
            return;
        }
    }
}

void types_sort_tokens(u_tokens& tokens)
{
    // A null name sorts as "", ahead of the others, so the terminator must be appended after this
    // call, as create_tokens does.
    _shell_sort(tokens.data(), tokens.size(), [](const u_token& a, const u_token& b) {
        // strcmp compares bytes as unsigned characters.
        return std::strcmp(a.name ? a.name : "", b.name ? b.name : "") < 0;
    });
}
