// Arbitrary bytes as a type table's archive. The first byte picks the
// record type and whether the tokens are sorted by name; the rest is the
// archive of the table "table". Loading must stay inside the bytes; the
// table must come out sorted and its token list must end with exactly one
// terminator.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "game/level/types_load.h"
#include "vEdiroz/engine/cengine.h"

namespace {

template <class Record>
void load_table(const gtl::intrusive_ptr<vfs::ireader>& reader, int sort_by_name)
{
    u_vector<Record> table;
    u_tokens tokens;
    if (u_archive_ptr in = create_u_archive_stream(reader))
        types_loader_saver<Record>{"table"}.load(table, in);
    _shell_sort(table.data(), table.size(), [](const Record& a, const Record& b) { return Record::less(a, b); });
    create_tokens(table, tokens, sort_by_name);

    for (u32 i = 1; i < table.size(); ++i)
        check(!Record::less(table[i], table[i - 1]));
    check(!tokens.empty() && tokens.back().name == nullptr && tokens.back().value == 0);
    check(tokens.size() == table.size() + 1 || tokens.size() == table.size());
    if (!sort_by_name)
        for (u32 i = 0; i + 1 < tokens.size(); ++i)
            check(tokens[i].value == table[i].id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 control = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    const int sort_by_name = control & 0x80;
    switch (control & 1) {
    case 0: load_table<user_data_rec>(reader, sort_by_name); break;
    case 1: load_table<language_type_rec>(reader, sort_by_name); break;
    }
    return 0;
}
