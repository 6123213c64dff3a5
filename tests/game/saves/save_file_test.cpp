// Saved games in memory and on disk: the packing of a raw save, the save
// and player files, and what their readers make of damaged files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/u_core.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/save_data.h"
#include "formats/package_writer.h"
#include "game_data/save_writer.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using vfx::bytes;
using storage_ptr = gtl::intrusive_ptr<vfs::istorage>;

// Text-like bytes that differ from part to part.
bytes part_bytes(size_t size, u32 part)
{
    // Part n is the shared text starting n * 7 bytes in, so parts of the same size begin
    // differently: part 2 of 100 bytes makes 114 and returns bytes 14 to 113.
    bytes text = vfx::text_like_bytes(size + part * 7);
    return bytes(text.begin() + part * 7, text.begin() + part * 7 + size);
}

storage_ptr storage_of(const bytes& data)
{
    storage_ptr storage(new vfs::istorage);
    storage->w(data.data(), u32(data.size()));
    return storage;
}

bytes bytes_of(const vfs::istorage& storage)
{
    return bytes(storage.begin(), storage.begin() + storage.size());
}

// A null storage counts as an empty one, so a part that was left null compares equal to empty
// expected bytes.
bytes bytes_of(const storage_ptr& storage)
{
    return storage ? bytes_of(*storage) : bytes();
}

// The unpacked sizes of the packets of a packed stream, in order.
std::vector<u32> packet_sizes(const storage_ptr& stream)
{
    std::vector<u32> sizes;
    const u8* data = stream ? stream->begin() : nullptr;
    // Each step is the packed size of the packet at hand, so the walk relies on the packets lying
    // back to back from the first byte. A null stream gives an empty list.
    for (s32 at = 0; stream && at < stream->size(); at += compression::decompress::lz4_src_packet_size(data + at))
        sizes.push_back(u32(compression::decompress::lz4_dst_packet_size(data + at)));
    return sizes;
}

bytes save_file_bytes(const save_data& data)
{
    vfs::istorage out;
    EXPECT_EQ(igame::save_save_bin(data, out), 1);
    return bytes(out.begin(), out.begin() + out.size());
}

// Reads a save file and unpacks it; the parts, or nothing on failure.
bool load_parts(const bytes& file, vfx::save_parts& parts)
{
    vfs::ireader in(file.data(), s32(file.size()));
    save_data packed;
    save_data raw;
    // The file is first read into a packed object and then unpacked into a second one. The parts
    // are assigned after both succeed, so a failure leaves them as they were. The 0 asks for the
    // object parts too, where 1 reads the header alone.
    if (!igame::load_save_bin(packed, in, 0) || !raw.decompress(packed))
        return false;
    parts = {bytes_of(raw.header), bytes_of(raw.dynamic), bytes_of(raw.active)};
    return true;
}

struct packing_case {
    const char* name;
    // Sizes of the task results' dynamic storages; -1 for none. Each
    // active storage holds a third of its dynamic one.
    std::vector<s32> sizes;
    std::vector<u32> dynamic_packets;
};

TEST(save_file, packs_task_results_into_streams_cut_as_the_game_reads_them)
{
    // A first block holds up to 0x30000 (196608) bytes, later ones up to 0x20000 (131072). In the
    // third row 100000 + 96608 fill the first block exactly and no empty packet follows. In the
    // last, 500000 - 196608 - 2 * 131072 leaves 41248.
    const packing_case cases[] = {
        {"no task results", {}, {}},
        {"one small result", {100}, {100}},
        {"one first block over empty and missing storages", {100000, 0, -1, 96608}, {0x30000}},
        {"one byte beyond the first block", {0x30001}, {0x30000, 1}},
        {"later blocks", {300000, 200000}, {0x30000, 0x20000, 0x20000, 41248}},
    };
    for (const packing_case& test : cases) {
        SCOPED_TRACE(test.name);
        save_data data;
        data.state = save_data::state_raw;
        const bytes header = vfx::save_prefix("Oska\\l01", "b7");
        data.header = storage_of(header);
        bytes dynamic, active;
        for (const s32 size : test.sizes) {
            task_result result;
            if (size >= 0) {
                // The result's index, taken before it is pushed. With seed + 1 for the active
                // storage, the two storages of one result start 7 bytes apart in the text, so
                // mixing up dynamic and active would show in the comparisons.
                const u32 seed = data.task_results.size();
                const bytes d = part_bytes(size_t(size), seed);
                const bytes a = part_bytes(size_t(size) / 3, seed + 1);
                dynamic.insert(dynamic.end(), d.begin(), d.end());
                active.insert(active.end(), a.begin(), a.end());
                result = {storage_of(d), storage_of(a)};
            }
            ASSERT_TRUE(data.task_results.push_back(result));
        }

        // Packs the object in place: the storages of the task results are joined in list order
        // into one dynamic and one active stream, and the list is emptied. The size fields keep
        // the unpacked sizes, while dynamic itself now holds packed bytes.
        ASSERT_TRUE(data.compress_save());
        EXPECT_EQ(data.state, save_data::state_packed);
        EXPECT_TRUE(data.task_results.empty());
        EXPECT_EQ(data.header_size, header.size());
        EXPECT_EQ(data.dynamic_size, dynamic.size());
        EXPECT_EQ(data.active_size, active.size());
        EXPECT_EQ(packet_sizes(data.dynamic), test.dynamic_packets);

        const bytes file = save_file_bytes(data);
        EXPECT_EQ(file.size(), data.filesize());
        vfx::save_parts parts;
        ASSERT_TRUE(load_parts(file, parts));
        EXPECT_EQ(parts.header, header);
        EXPECT_TRUE(parts.dynamic == dynamic);
        EXPECT_TRUE(parts.active == active);

        // The fixture writer and the game agree on the layout.
        vfx::save_parts written;
        ASSERT_TRUE(load_parts(vfx::save_file({header, dynamic, active}), written));
        EXPECT_TRUE(written.dynamic == dynamic);
        EXPECT_TRUE(written.active == active);
    }
}

TEST(save_file, unpacks_in_place_and_empty_parts_stay_empty)
{
    const bytes header = vfx::save_prefix("Oska\\l02", "");
    const bytes file = vfx::save_file({header, {}, part_bytes(5000, 3)});
    // An empty part takes no bytes at all, not even an empty packet, so the sum has one term for
    // the header and one for the active part. The 5000 bytes fit in a single block of 0x20000.
    EXPECT_EQ(file.size(), save_data::preamble_size + vfx::lz4_packet(header.data(), header.size()).size() +
                               vfx::pack_lz4(part_bytes(5000, 3).data(), 5000, 0x20000).size());
    vfs::ireader in(file.data(), s32(file.size()));
    save_data data;
    ASSERT_EQ(igame::load_save_bin(data, in, 0), 1);
    EXPECT_EQ(data.filesize(), file.size());
    // Without an argument the object unpacks its own parts and replaces the packed storages;
    // load_parts uses the form that reads from another object.
    ASSERT_TRUE(data.decompress());
    EXPECT_EQ(data.state, save_data::state_raw);
    EXPECT_EQ(bytes_of(data.header), header);
    EXPECT_EQ(data.dynamic_size, 0u);
    // An empty part comes back as a null pointer, not as an empty storage, so code that reads
    // dynamic has to check it first.
    EXPECT_EQ(data.dynamic, nullptr);
    EXPECT_EQ(bytes_of(data.active), part_bytes(5000, 3));
}

TEST(save_file, header_only_read_leaves_the_object_parts_alone)
{
    const bytes header = vfx::save_prefix("Tuvo\\l03", "b");
    const bytes file = vfx::save_file({header, part_bytes(300, 1), part_bytes(200, 2)});
    save_data data;
    // Kept in a pointer of its own so that the later checks can tell the same storage, untouched,
    // from a new one with equal bytes.
    const storage_ptr dynamic = storage_of({1, 2, 3});
    data.dynamic = dynamic;
    vfs::ireader in(file.data(), s32(file.size()));
    ASSERT_EQ(igame::load_save_bin(data, in, 1), 1);
    EXPECT_EQ(data.state, save_data::state_packed);
    // The sizes describe the file's parts although these were not read: dynamic_size says 300
    // while dynamic still holds its 3 old bytes.
    EXPECT_EQ(data.dynamic_size, 300u);
    EXPECT_EQ(data.active_size, 200u);
    EXPECT_EQ(data.dynamic, dynamic);
    EXPECT_EQ(bytes_of(data.dynamic), (bytes{1, 2, 3}));
    EXPECT_EQ(data.active, nullptr);
    save_data header_part;
    ASSERT_TRUE(header_part.decompress_header(data));
    EXPECT_EQ(bytes_of(header_part.header), header);
}

struct damage_case {
    const char* name;
    vfx::save_damage damage;
    bool loads;  // the preamble passes; the unpacking then fails
    const char* error;
};

TEST(save_file, damaged_files_fail_and_change_nothing)
{
    const damage_case cases[] = {
        {"wrong magic", vfx::save_damage::wrong_magic, false, "not a save file"},
        {"wrong part name", vfx::save_damage::wrong_part_crc, false, "is not 'dynamic'"},
        {"truncated part", vfx::save_damage::truncated_part, false, "bytes of parts where"},
        {"raw size beyond its packet", vfx::save_damage::huge_raw_size, false, "cannot hold"},
        {"raw size off by one", vfx::save_damage::lying_raw_size, true, "unpacks to"},
    };
    const vfx::save_parts parts{vfx::save_prefix("Oska\\l01", "b"), part_bytes(0x30010, 1), part_bytes(700, 2)};
    for (const damage_case& test : cases) {
        SCOPED_TRACE(test.name);
        // Made anew for each row, so an error logged for one kind of damage cannot satisfy the
        // check of the next.
        support::log_capture log;
        const bytes file = vfx::save_file(parts, test.damage);
        vfs::ireader in(file.data(), s32(file.size()));
        save_data data;
        // Values that a successful load would replace with state_packed and the file's own header.
        // Finding raw, 7 and the same storage afterwards shows that a refused load did not touch
        // these fields.
        data.state = save_data::state_raw;
        data.header_size = 7;
        const storage_ptr kept = storage_of({9, 9});
        data.header = kept;

        EXPECT_EQ(igame::load_save_bin(data, in, 0), test.loads ? 1 : 0);
        if (!test.loads) {
            EXPECT_EQ(data.state, save_data::state_raw);
            EXPECT_EQ(data.header_size, 7u);
            EXPECT_EQ(data.header, kept);
        } else {
            // The load does not unpack, so a raw size off by one gets past it. The mismatch comes
            // out in decompress, and the target object ends up state_empty rather than half
            // filled.
            save_data raw;
            EXPECT_FALSE(raw.decompress(data));
            EXPECT_EQ(raw.state, save_data::state_empty);
        }
        EXPECT_TRUE(log.has_error(test.error));
    }
}

TEST(save_file, short_files_fail_at_every_length)
{
    const bytes file = vfx::save_file({vfx::save_prefix("l", "b"), part_bytes(90, 1), part_bytes(40, 2)});
    // Runs from 0 to one byte short of the whole file, so cuts inside the preamble, between parts
    // and inside a packet are all tried. The bytes stay the same; the reader is just told a
    // shorter length.
    for (size_t length = 0; length < file.size(); ++length) {
        vfs::ireader in(file.data(), s32(length));
        save_data data;
        EXPECT_EQ(igame::load_save_bin(data, in, 0), 0) << length;
        EXPECT_EQ(data.state, save_data::state_empty);
    }
}

TEST(save_file, unpacking_refuses_what_packets_cannot_give)
{
    support::log_capture log;
    const bytes raw = part_bytes(1000, 4);
    const bytes packet = vfx::lz4_packet(raw.data(), raw.size());
    storage_ptr out;
    // Claimed sizes a damaged file could carry, all refused, out untouched.
    for (const u32 raw_size : {999u, 1001u, 0xFFFFFF00u}) {
        EXPECT_FALSE(save_pack::decompress(packet.data(), u32(packet.size()), out, raw_size, false, "header"));
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_TRUE(log.has_error("cannot hold"));
    ASSERT_TRUE(save_pack::decompress(packet.data(), u32(packet.size()), out, 1000, false, "header"));
    EXPECT_EQ(bytes_of(out), raw);
    EXPECT_EQ(out->offset(), 1000);
}

TEST(save_file, only_raw_saves_pack_and_only_packed_saves_unpack_or_write)
{
    support::log_capture log;
    save_data data;
    // A new save_data is state_empty, neither raw nor packed, so packing, unpacking and writing
    // must each refuse it.
    EXPECT_FALSE(data.compress_save());
    EXPECT_FALSE(data.decompress());
    vfs::istorage out;
    EXPECT_EQ(igame::save_save_bin(data, out), 0);
    EXPECT_EQ(out.size(), 0);
    EXPECT_TRUE(log.has_error("only a"));

    // An empty raw save packs to a header packet and nothing else.
    data.state = save_data::state_raw;
    // The state decides, not the contents: header is still null here, yet packing succeeds and
    // makes a header storage, which the next line dereferences.
    ASSERT_TRUE(data.compress_save());
    EXPECT_EQ(save_file_bytes(data).size(), save_data::preamble_size + data.header->size());
    EXPECT_EQ(data.dynamic, nullptr);
    data.clear();
    EXPECT_EQ(data.state, save_data::state_empty);
    EXPECT_EQ(data.header, nullptr);
}

// A file whose writes fail after the first `room` bytes.
class save_file_full_disk final : public vfs::iwriter {
public:
    explicit save_file_full_disk(u32 room) : m_room(room) {}
    bool valid() const override { return true; }
    bool seek(u32) override { return false; }
    u32 tell() override { return m_written; }
    // All or nothing: a write that does not fit takes no bytes and leaves m_written alone. With
    // room for 40 and 30 written, 20 more are refused and tell() still says 30.
    bool w(const void*, u32 size) override
    {
        if (m_written + size > m_room)
            return false;
        m_written += size;
        return true;
    }
    bool close() override { return true; }

private:
    u32 m_room;
    u32 m_written = 0;
};

TEST(save_file, a_failed_write_is_not_reported_as_written)
{
    support::log_capture log;
    const bytes file = vfx::save_file({vfx::save_prefix("l", "b"), part_bytes(900, 1), part_bytes(90, 2)});
    vfs::ireader in(file.data(), s32(file.size()));
    save_data data;
    ASSERT_EQ(igame::load_save_bin(data, in, 0), 1);
    // Room for nothing, for a short stretch and for all but the last byte, so the failure is met
    // at the start, on the way and at the very end. The same packed object is written each time.
    for (const u32 room : {0u, 40u, u32(file.size()) - 1}) {
        gtl::intrusive_ptr<vfs::iwriter> out(new save_file_full_disk(room));
        EXPECT_EQ(igame::save_save_bin(data, *out), 0) << room;
    }
    gtl::intrusive_ptr<vfs::iwriter> out(new save_file_full_disk(u32(file.size())));
    EXPECT_EQ(igame::save_save_bin(data, *out), 1);
    const std::string line = "*compressed* " + std::to_string(file.size()) + " bytes (0 kb)";
    EXPECT_TRUE(log.has(line.c_str()));
    EXPECT_TRUE(log.has_error("was not written"));

    vfs::istorage player;
    player.w_u32(7);
    out = new save_file_full_disk(4);
    EXPECT_EQ(igame::save_player_bin(player, *out), 0);
}

// ---- files of the user data folder ----

class save_file_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
};

// Points the global core at a temporary folder for the length of one test, so that the bare file
// names used below land there.
class save_files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both are copied into strings before anything is changed, since TearDown has to put them
        // back for tests that run later in the process. gtest calls TearDown even when the ASSERT
        // below fails.
        m_saved_folder = core.user_data_folder();
        m_saved_version = core.version();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
    }
    void TearDown() override
    {
        core.set_user_data_folder(m_saved_folder.c_str());
        core.set_version(m_saved_version.c_str());
    }

    // The file as the save writer leaves it: the bytes and their CRC-32.
    bool put_file(const char* name, const bytes& data)
    {
        gtl::intrusive_ptr<vfs::iwriter> out = vfs::wopen_safe(name, true);
        return out && out->w(data.data(), u32(data.size())) && out->close();
    }
    bool exists(const char* name) const { return vfs::exist_safe(name); }

    support::temp_folder m_folder;
    std::string m_saved_folder;
    std::string m_saved_version;
};

TEST_F(save_files, player_files_carry_the_player_through_the_user_folder)
{
    const bytes player = vfx::save_prefix("Oska\\l05", "PC_1");
    for (const char* build : {"PC_1", ""}) {
        SCOPED_TRACE(build);
        core.set_version(build);
        save_file_game game;
        const storage_ptr source = storage_of(player);
        vfs::istorage file;
        ASSERT_TRUE(game.save_player_bin(source.get(), file));
        EXPECT_TRUE(bytes_of(file) == vfx::player_file(player, build));
        gtl::intrusive_ptr<vfs::iwriter> out = vfs::wopen_safe("l05.player", true);
        ASSERT_EQ(igame::save_player_bin(*source, *out), 1);
        ASSERT_TRUE(out->close());

        gtl::intrusive_ptr<vfs::ireader> in;
        ASSERT_TRUE(game.load_player_bin(in, str_shared("l05.player")));
        // The reader comes back positioned at the player's bytes, past whatever precedes them in
        // the file, so pointer() and elapsed() span just the data.
        EXPECT_EQ(bytes(in->pointer(), in->pointer() + in->elapsed()), player);
    }
}

TEST_F(save_files, empty_player_data_writes_no_file)
{
    support::log_capture log;
    vfs::istorage empty;
    gtl::intrusive_ptr<vfs::iwriter> out = vfs::wopen_safe("empty.player", true);
    EXPECT_EQ(igame::save_player_bin(empty, *out), 0);
    // A tell() of 0 shows that the refusal came before the first write, so no lone preamble is
    // left in the file.
    EXPECT_EQ(out->tell(), 0u);
    save_file_game game;
    vfs::istorage file;
    EXPECT_FALSE(game.save_player_bin(nullptr, file));
    EXPECT_FALSE(game.save_player_bin(&empty, file));
    EXPECT_EQ(file.size(), 0);
    EXPECT_TRUE(log.has_error("no player data"));
}

TEST_F(save_files, damaged_player_files_leave_the_reader_alone)
{
    const bytes player = vfx::save_prefix("Oska\\l06", "PC_1");
    const vfx::save_damage damages[] = {vfx::save_damage::wrong_magic, vfx::save_damage::truncated_part,
                                        vfx::save_damage::lying_raw_size, vfx::save_damage::huge_raw_size};
    for (const vfx::save_damage damage : damages) {
        SCOPED_TRACE(int(damage));
        support::log_capture log;
        // put_file writes a CRC that matches the damaged bytes, so the refusal has to come from
        // the checks of the player file itself and not from the checksum.
        ASSERT_TRUE(put_file("bad.player", vfx::player_file(player, "PC_1", damage)));
        gtl::intrusive_ptr<vfs::ireader> in;
        EXPECT_EQ(igame::load_bin(vfx::player_magic, in, "bad.player", 1, "PC_1"), 0);
        EXPECT_EQ(in, nullptr);
        EXPECT_TRUE(log.has_error());
    }
    gtl::intrusive_ptr<vfs::ireader> in;
    EXPECT_EQ(igame::load_bin(vfx::player_magic, in, "missing.player", 1, "PC_1"), 0);
}

TEST_F(save_files, the_checkpoint_is_written_read_back_and_deleted)
{
    save_file_game game;
    vfs::istorage nothing;
    EXPECT_FALSE(game.save_long_save(nothing));
    EXPECT_EQ(nothing.size(), 0);

    const vfx::save_parts parts{vfx::save_prefix("Oska\\l07", "b"), part_bytes(4000, 1), part_bytes(3000, 2)};
    const bytes file = vfx::save_file(parts);
    vfs::ireader in(file.data(), s32(file.size()));
    ASSERT_EQ(igame::load_save_bin(game.last_checkpoint.save, in, 0), 1);

    gtl::intrusive_ptr<vfs::iwriter> out = vfs::wopen_safe("Oska_auto_save", true);
    ASSERT_EQ(game.save_long_save(*out, true), 1);
    ASSERT_TRUE(out->close());
    vfs::istorage copy;
    ASSERT_TRUE(game.save_long_save(copy));
    // The checkpoint is written from its packed parts, so reading a file and writing it again
    // gives the same bytes.
    EXPECT_TRUE(bytes_of(copy) == file);

    save_data loaded;
    gtl::intrusive_ptr<vfs::ireader> reader;
    ASSERT_EQ(igame::load_save_bin_inner(loaded, "Oska_auto_save", 0, reader), 1);
    EXPECT_NE(reader, nullptr);
    save_data raw;
    ASSERT_TRUE(raw.decompress(loaded));
    EXPECT_TRUE(bytes_of(raw.dynamic) == parts.dynamic);

    game.delete_save(str_shared("Oska_auto_save"));
    EXPECT_FALSE(exists("Oska_auto_save"));
    EXPECT_EQ(igame::load_save_bin(loaded, "Oska_auto_save", 1), 0);
}

TEST_F(save_files, an_empty_save_is_refused_aloud_and_a_missing_one_in_silence)
{
    gtl::intrusive_ptr<vfs::iwriter> out = vfs::wopen_safe("Oska_empty", false);
    ASSERT_TRUE(out && out->close());
    save_data loaded;
    support::log_capture log;
    EXPECT_EQ(igame::load_save_bin(loaded, "Oska_empty", 1), 0);
    EXPECT_TRUE(log.has("! save: 'Oska_empty' is empty or cannot be read"));
    // A second capture, begun after the refusal above was logged. The "!" that starts such a line
    // must not appear for a missing file.
    support::log_capture quiet;
    EXPECT_EQ(igame::load_save_bin(loaded, "Oska_nothing", 1), 0);
    EXPECT_FALSE(quiet.has("!"));
}

} // namespace
