// Arbitrary bytes as a string-table file: loading must refuse or read it
// without leaving the bytes, and every loaded text must decode, translate
// and walk inside the character map.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fs/reader.h"
#include "vEdiroz/services/stable.h"
#include "fuzz_target.h"

FUZZ_TARGET(stable_lng)(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    vfs::reader_base reader(bytes.data(), s32(bytes.size()));
    localization::stable table;
    table.load(reader, str_shared("fuzz"));

    // Every stored text of chunk 2 through the table's own paths.
    vfs::reader_base entries;
    vfs::reader_base again(bytes.data(), s32(bytes.size()));
    if (again.chunk_open_try_current(2, entries)) {
        while (!entries.eof()) {
            str_shared key;
            entries.r_stringz(key, 0);
            entries.skip_stringz();
            const str_shared& stored = table.translate(key);
            wchar_t out[64];
            table.decode(stored, out, 64);
            table.encode(out);
            char one[4];
            for (const char* walk = stored.c_str(); u32 step = localization::stable::extract_char(walk, one, 4);)
                walk += step;
        }
    }
    return 0;
}
