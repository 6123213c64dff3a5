// The collection streams: the binary encodings in both byte orders, the
// bounded reads, the text dump against its golden text, the factories, the
// memory and file adapters, physics file names and the coordinate mirror.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/reader.h"
#include "physics/collection/nxu_ascii_stream.h"
#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/nxu_collection.h"
#include "physics/collection/ph_streams.h"
#include "physics/collection/bytes_writer.h"
#include "support/temp_folder.h"

namespace {

using bytes = std::vector<u8>;

// A binary stream writing in the given order; the prefix is written too.
struct writing {
    explicit writing(bool swapped)
    {
        // The order is set before the writer is attached because attaching writes the prefix, and
        // the prefix has to be in the same order as the values: its first byte is 0 for swapped
        // and 1 for unswapped output.
        stream.set_byte_swap(swapped);
        EXPECT_TRUE(stream.setFilePointer(gtl::intrusive_ptr<vfs::iwriter>(writer)));
    }
    // Cuts off the five prefix bytes, one for the order mark and four for the version, so expected
    // bytes start at the first stored value. It needs the prefix to be there: with fewer than five
    // bytes written the start would lie past the end.
    bytes body() const { return bytes(writer->out.begin() + 5, writer->out.end()); }

    // Declared before the stream, so it is destroyed after it; the pointer held here also lets a
    // test look at the bytes and turn on refusal while the stream is in use.
    gtl::intrusive_ptr<bytes_writer> writer{new bytes_writer};
    NxuBinaryStream stream;
};

// A binary stream reading the bytes as a caller's block.
struct reading {
    // Keeps a copy because callers pass temporaries, which are gone once the constructor's
    // statement ends, while the stream goes on reading.
    explicit reading(const bytes& data) : data(data)
    {
        // The parameter hides the member of the same name, so this-> is needed: without it the
        // block would point into the caller's vector instead of the kept copy.
        const ph_file_data block{this->data.data(), u32(this->data.size())};
        opened = stream.openFile(nullptr, 0, &block);
    }
    bytes data;
    NxuBinaryStream stream;
    bool opened = false;
};

TEST(binary_stream, values_are_written_in_the_asked_byte_order)
{
    writing big(true);
    big.stream.storeWord(0x1234, "w").storeDouble(1.0, "d");
    // 1.0 as a double is 0x3FF0000000000000, so high byte first it gives 3F F0 and six zeros after
    // the word's 12 34.
    EXPECT_EQ(big.body(), (bytes{0x12, 0x34, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(big.writer->out[0], 0);
    writing little(false);
    little.stream.storeWord(0x1234, "w").storeDword(7135, "v");
    // 7135 is 0x1BDF, written low byte first as DF 1B 00 00.
    EXPECT_EQ(little.body(), (bytes{0x34, 0x12, 0xDF, 0x1B, 0, 0}));
    EXPECT_EQ(little.writer->out[0], 1);
}

TEST(binary_stream, char_buffers_pad_with_zeros_to_any_count)
{
    // The source has three characters and a terminator, so at 3000 the other 2997 bytes must be
    // made by the stream; copying count bytes from the source would read far outside it.
    for (u32 count : {8u, 256u, 3000u}) {
        writing w(false);
        w.stream.storeCharBuffer("abc", count, "text");
        bytes expected(count, 0);
        std::memcpy(expected.data(), "abc", 3);
        EXPECT_EQ(w.body(), expected) << count;
        // The stream is an input and an output stream at once, and each base has an error flag of
        // its own, so the flag has to be named through its base.
        EXPECT_EQ(w.stream.NxuOutputStream::error, 0u);
    }
}

TEST(binary_stream, every_value_reads_back_in_both_orders)
{
    for (bool swapped : {false, true}) {
        writing w(swapped);
        // 1 and 0x8000 change when their bytes are exchanged, 0xFFFF does not, so a missed swap
        // shows in the first two words.
        const u16 words[3] = {1, 0x8000, 0xFFFF};
        const double doubles[2] = {1.5, -2.25};
        NxuFormatHeader header;
        header.kind = 7;
        header.size = 99;
        // Seventy characters are put in and 64 come back, so the name is cut to its 64 stored
        // characters.
        std::memset(header.name, 'n', 70);
        nx_mat44 matrix;
        matrix.column[0][1] = 0.5f;
        matrix.column[3][2] = 4;
        // Buffer lengths are in bytes, not in values: 6 for three words and 16 for two doubles.
        // The bool is stored as 5 and must come back as 1.
        w.stream.storeBool(5, "b").storeS16(-2, "s").storeFloat(2.5f, "f").storeWordBuffer(words, 6, "wb");
        w.stream.storeDoubleBuffer(doubles, 16, "db").storeHeader(header).storeVector({1, 2, 3}, "v");
        // 300 is 0x12C, so the parameter number comes back as 0x2C, which is 44.
        w.stream.storeQuat({0.1f, 0.2f, 0.3f, 0.9f}, "q").storeMatrix(matrix, "m").storeParameter({300, 0.75f}, "p");
        bytes file = w.writer->out;
        reading r(file);
        ASSERT_TRUE(r.opened);
        // The reader is not told the order; it takes it from the first byte of the data.
        EXPECT_EQ(r.stream.byte_swapped(), swapped);
        EXPECT_EQ(r.stream.getSDKVersion(), 7135u);
        s32 b = 0;
        u16 s = 0, back_words[3] = {};
        float f = 0;
        double back_doubles[2] = {};
        NxuFormatHeader back_header;
        px::vec3 v;
        px::quat q;
        nx_mat44 m;
        NxuParameterData p;
        // The format holds no types or names to check against, so the reads must repeat the order
        // and widths of the stores exactly. The signed word is read as unsigned and cast back
        // below.
        r.stream.readBool(b, "b").readWord(s, "s").readFloat(f, "f").readWordBuffer(back_words, 6, "wb");
        r.stream.readDoubleBuffer(back_doubles, 16, "db").readHeader(back_header).readVector(v, "v");
        r.stream.readQuat(q, "q").readMatrix(m, "m").readParameter(p, "p");
        EXPECT_EQ(r.stream.NxuInputStream::error, 0u);
        EXPECT_EQ(b, 1);
        EXPECT_EQ(s16(s), -2);
        EXPECT_EQ(f, 2.5f);
        EXPECT_EQ(std::memcmp(back_words, words, 6), 0);
        EXPECT_EQ(back_doubles[1], -2.25);
        EXPECT_EQ(back_header.kind, 7);
        EXPECT_EQ(back_header.size, 99u);
        EXPECT_EQ(std::string(back_header.name), std::string(64, 'n'));
        EXPECT_EQ(v, (px::vec3{1, 2, 3}));
        EXPECT_EQ(q.w, 0.9f);
        EXPECT_EQ(m.column[0][1], 0.5f);
        EXPECT_EQ(m.column[0][3], 0.0f);
        EXPECT_EQ(m.column[3][2], 4.0f);
        // The parameter number keeps its low byte only.
        EXPECT_EQ(p.parameter, 300u & 0xFF);
        EXPECT_EQ(p.value, 0.75f);
    }
}

TEST(binary_stream, a_big_endian_prefix_gives_7135_and_swaps_what_follows)
{
    // Mark 0 is followed by 00 00 1B DF, which is 7135 with the high byte first, and the word
    // after it has the same order.
    reading r({0, 0x00, 0x00, 0x1B, 0xDF, 0x12, 0x34});
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.stream.getSDKVersion(), 7135u);
    u16 word = 0;
    r.stream.readWord(word, "w");
    EXPECT_EQ(word, 0x1234);
    // With neither a file name nor a block there is nothing to open, and the factory answers null.
    EXPECT_EQ(NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, nullptr), nullptr);
}

TEST(binary_stream, only_a_read_past_the_end_sets_the_error_flag)
{
    // Five prefix bytes and eight of data: room for exactly two dwords.
    reading r({1, 0xDF, 0x1B, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    u32 value = 0;
    r.stream.readDword(value, "a");
    EXPECT_EQ(r.stream.NxuInputStream::error, 0u);
    // Exactly the last four bytes: a good read.
    r.stream.readDword(value, "b");
    EXPECT_EQ(value, 0x08070605u);
    EXPECT_EQ(r.stream.NxuInputStream::error, 0u);
    // Nothing is left for the third dword, so the value becomes 0 instead of keeping 0x08070605
    // from the read before.
    r.stream.readDword(value, "c");
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(r.stream.NxuInputStream::error, nxu_read_past_end);
    // A read in the middle clears it again.
    r.stream.seek(5);
    r.stream.readByte(*reinterpret_cast<u8*>(&value), "d");
    // The flag speaks of the latest read only. A caller that looks at it once after a run of reads
    // can miss a failure in the middle.
    EXPECT_EQ(r.stream.NxuInputStream::error, 0u);
}

TEST(binary_stream, a_short_read_gives_zeros)
{
    reading r({1, 0xDF, 0x1B, 0, 0, 0xAA, 0xBB});
    u8 out[6];
    // The filling tells bytes the stream wrote from bytes it left alone: all six must turn to 0,
    // even the two for which data was there.
    std::memset(out, 0xEE, sizeof(out));
    r.stream.readByteBuffer(out, sizeof(out), "x");
    EXPECT_EQ(bytes(out, out + 6), bytes(6, 0));
    EXPECT_EQ(r.stream.NxuInputStream::error, nxu_read_past_end);
    // The failed read still uses up the two bytes, so a reader cannot go back to smaller reads
    // from the same place without seeking.
    EXPECT_EQ(r.stream.bytes_left(), 0u);
}

TEST(binary_stream, skip_goes_to_the_section_counter)
{
    writing w(false);
    NxuFormatHeader header;
    header.size = 80;
    w.stream.storeHeader(header).storeDword(1, "a").storeDword(2, "b");
    reading r(w.writer->out);
    NxuFormatHeader back;
    r.stream.readHeader(back);
    EXPECT_EQ(r.stream.section_counter(), 80u);
    u32 value = 0;
    r.stream.readDword(value, "a");
    // Reading the dword moves the counter on by its four bytes, from 80 to 84, so the skip below
    // aims two bytes past the end of the data at 82.
    EXPECT_EQ(r.stream.section_counter(), 84u);
    r.stream.skip();
    EXPECT_EQ(r.stream.tell(), 82u); // the end of the data: seeks stop there
    EXPECT_EQ(r.stream.section_counter(), 0u);
}

TEST(binary_stream, a_refused_store_sets_the_output_error_flag)
{
    writing w(false);
    // Refusal is turned on only after construction, so that the prefix is still accepted and the
    // dword is the first store to fail.
    w.writer->refuse = true;
    w.stream.storeDword(1, "a");
    EXPECT_EQ(w.stream.NxuOutputStream::error, nxu_read_past_end);
}

TEST(cnxph_stream, ignores_the_first_byte_and_reads_machine_order)
{
    // Both marks come with the same low-byte-first data. The factory's own binary stream would
    // take mark 0 as swapped; the one from get_input_stream must give the same values for both.
    for (u8 mark : {u8(0), u8(1)}) {
        const bytes data{mark, 0xDF, 0x1B, 0, 0, 0x34, 0x12};
        const ph_file_data block{data.data(), u32(data.size())};
        NxuInputStream* stream = get_input_stream(nxu_binary, nullptr, &block);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getSDKVersion(), 7135u);
        u16 word = 0;
        stream->readWord(word, "w");
        EXPECT_EQ(word, 0x1234);
        NxuStreamFactory::releaseStream(stream);
    }
    // The block is the caller's: still intact after the release.
}

TEST(stream_factories, choose_the_stream_of_each_format)
{
    // Failure is a null pointer here and in the next two calls, not an exception: a file that is
    // not there, a number that is no format, and a format not offered for output.
    EXPECT_EQ(NxuStreamFactory::getInputStream(nxu_ascii, "/nonexistent", 0, nullptr), nullptr);
    EXPECT_EQ(NxuStreamFactory::getInputStream(5, "x", 0, nullptr), nullptr);
    EXPECT_EQ(NxuStreamFactory::getOutputStream(nxu_binary_swapped, "x"), nullptr);
    NxuOutputStream* out = get_output_stream(nxu_binary, "x");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getFormat(), u32(nxu_binary));
    NxuStreamFactory::releaseStream(out);
    const bytes swapped{0, 0, 0, 0x1B, 0xDF};
    const ph_file_data block{swapped.data(), u32(swapped.size())};
    // The plain binary format is asked for, yet the stream reports the swapped one, because the
    // mark in the data decides.
    NxuInputStream* in = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getFormat(), u32(nxu_binary_swapped));
    NxuStreamFactory::releaseStream(in);
    // Releasing null is allowed. The cast picks the overload, as a bare nullptr would fit input
    // and output streams alike.
    NxuStreamFactory::releaseStream(static_cast<NxuInputStream*>(nullptr));
    EXPECT_STREQ(generate_pbi_ext(1), ".pbi33x");
    EXPECT_STREQ(generate_pbi_ext(0), ".pbi_xbox");
    EXPECT_EQ(get_output_binary_format(0), 1u);
    EXPECT_EQ(get_output_binary_format(2), 0u);
}

// ---- the text dump ----

std::string dump(void (*write)(NxuOutputStream&))
{
    // The system removes a temporary file when it is closed, so nothing needs cleaning up.
    FILE* file = std::tmpfile();
    NxuOutputStream* stream = NxuStreamFactory::getOutputStream(nxu_ascii, file);
    // An ASSERT macro returns without a value and so cannot stand in a function that returns a
    // string.
    EXPECT_NE(stream, nullptr);
    write(*stream);
    // Released before the text is read back. The release must leave the file open, since it is
    // rewound, read and closed here.
    NxuStreamFactory::releaseStream(stream);
    std::string text;
    std::rewind(file);
    // The character is held as an int, so that EOF stays distinct from a byte of 255.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    std::fclose(file);
    return text;
}

TEST(text_stream, a_dump_equals_its_golden_text)
{
    const std::string text = dump([](NxuOutputStream& s) {
        NxuFormatHeader scene;
        std::strcpy(scene.name, "scene");
        NxuFormatHeader actor;
        std::strcpy(actor.name, "actor");
        float floats[12];
        // Twelve values from 0 to 5.5 show the line break: ten go on the first row and two on the
        // second.
        for (int i = 0; i < 12; ++i)
            floats[i] = float(i) * 0.5f;
        const u8 few[3] = {1, 200, 3};
        nx_mat44 m;
        m.column[3][0] = 5;
        // The dword is printed as signed, so 4294967295 shows as -1, while the word 65535 further
        // down stays unsigned.
        s.storeHeader(scene).storeBool(1, "hasBody").storeDword(4294967295u, "flags");
        // Each header indents what follows by one tab until its endSection, so the bytes after the
        // actor are back at the scene's depth.
        s.storeHeader(actor).storeBool(0, "hasBody").storeFloatBuffer(floats, sizeof(floats), "points").endSection();
        s.storeBuffer(few, 3, "bytes").storeBuffer(few, 0, "none").storeVector({1, 2, 3}, "pos");
        // Only the parameter's value reaches the text; its number, 3, is dropped.
        s.storeQuat({0, 0, 0, 1}, "rot").storeMatrix(m, "pose").storeParameter({3, 0.25f}, "skin");
        s.storeCharBuffer("crate", 64, "name").storeS16(-5, "s").storeWord(65535, "w").endSection();
    });
    const char* golden = "scene:\n"
                         "\thasBody: true\n"
                         "\tflags: -1\n"
                         "\tactor:\n"
                         "\t\thasBody: false\n"
                         "\t\tpoints:\n"
                         "\t\t\t0.000000 0.500000 1.000000 1.500000 2.000000 2.500000 3.000000 3.500000 4.000000 "
                         "4.500000 \n"
                         "\t\t\t5.000000 5.500000 \n"
                         "\tbytes:\n"
                         "\t\t1 200 3 \n"
                         "\tnone:\n"
                         "\tpos: 1.000000 2.000000 3.000000\n"
                         "\trot (XYZW): 0.000000 0.000000 0.000000 1.000000\n"
                         "\tpose (RowMajor + Trans): 1.000000,0.000000,0.000000 0.000000,1.000000,0.000000 "
                         "0.000000,0.000000,1.000000 5.000000,0.000000,0.000000\n"
                         "\tskin: 0.250000\n"
                         "\tname: crate\n"
                         "\ts: -5\n"
                         "\tw: 65535\n";
    EXPECT_EQ(text, golden);
}

TEST(text_stream, reads_nothing_and_long_lines_are_cut)
{
    const std::string text = dump([](NxuOutputStream& s) { s.storeCharBuffer(std::string(3000, 'x').c_str(), 0, "n"); });
    // The name and separator take three characters and the text 1020, which makes a line of 1023
    // before the newline. The count of 0 passed does not shorten the text.
    EXPECT_EQ(text, "n: " + std::string(1020, 'x') + "\n");
    NxuAsciiStream reader;
    u32 value = 9;
    reader.readDword(value, "v");
    // The text stream leaves the target untouched, unlike the binary stream, which zeroes it on a
    // failed read.
    EXPECT_EQ(value, 9u);
    EXPECT_FALSE(reader.openFile("/tmp/ignored", 0, nullptr));
}

// ---- adapters, names, conversion ----

TEST(memory_buffers, grow_leaving_4096_spare_bytes)
{
    MemoryWriteBuffer buffer;
    buffer.storeByte(1);
    // The needed size, 1, plus 4096 spare. The next 4096 bytes fill the 4097 exactly without
    // growth, and one more byte needs 4098, giving 8194.
    EXPECT_EQ(buffer.capacity(), 4097u);
    const bytes more(4096, 2);
    buffer.storeBuffer(more.data(), u32(more.size()));
    EXPECT_EQ(buffer.capacity(), 4097u);
    buffer.storeByte(3);
    EXPECT_EQ(buffer.capacity(), 8194u);
    EXPECT_EQ(buffer.size(), 4098u);
    EXPECT_EQ(buffer.data()[4097], 3);
    EXPECT_EQ(buffer.read(nullptr, 12), 0u);
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    // Clearing forgets the contents but keeps the memory for the next use.
    EXPECT_EQ(buffer.capacity(), 8194u);
}

TEST(memory_buffers, reads_are_bounded_by_the_block)
{
    const bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    MemoryReadBuffer reader(data.data(), u32(data.size()));
    u8 out[12];
    EXPECT_EQ(reader.read(out, 12), 12u);
    EXPECT_EQ(reader.tell(), 12u);
    EXPECT_EQ(reader.error, 0u);
    // Only 13 and 14 are left, and they land in the low half of the dword. This reader hands over
    // what it has besides setting the flag, where the binary stream gives zeros.
    EXPECT_EQ(reader.readDword(), 0x0E0Du);
    EXPECT_EQ(reader.error, nxu_read_past_end);
    EXPECT_EQ(reader.write(out, 4), 0u);
}

TEST(memory_buffers, a_stream_reader_reads_through_the_collection_stream)
{
    reading r({1, 0xDF, 0x1B, 0, 0, 0x34, 0x12, 9, 8});
    SteamReadBuffer adapter(&r.stream);
    EXPECT_EQ(adapter.readWord(), 0x1234);
    u8 two[2];
    EXPECT_EQ(adapter.read(two, 2), 2u);
    EXPECT_EQ(two[1], 8);
}

TEST(user_stream, writes_and_reads_a_file)
{
    support::temp_folder folder;
    const std::string path = folder / "stream.bin";
    {
        // The inner scope closes the writing stream, so that the bytes are in the file before it
        // is opened for reading.
        UserStream out(path.c_str(), false);
        out.storeDword(0xABCD).storeFloat(1.5f);
    }
    UserStream in(path.c_str(), true);
    EXPECT_EQ(in.readDword(), 0xABCDu);
    EXPECT_EQ(in.readFloat(), 1.5f);
    // All eight bytes are used up, and a read past the end gives 0.
    EXPECT_EQ(in.readByte(), 0);
    UserStream missing((folder / "none").c_str(), true);
    EXPECT_FALSE(missing.is_open());
}

TEST(physics_names, model_file_names)
{
    char out[ph_path_size];
    EXPECT_STREQ(ph_model_fname("props\\crate.dae", out, ".pbi33x"), "content\\meshes\\props\\crate.pbi33x");
    // Only the part after the last dot is replaced, so a.b.c keeps its a.b.
    EXPECT_STREQ(ph_model_fname("a.b.c", out, ".pbi33x"), "content\\meshes\\a.b.pbi33x");
    EXPECT_STREQ(ph_model_fname("plain", out, ".pml"), "content\\meshes\\plain.pml");
    // A name that cannot fit gives the empty name.
    EXPECT_STREQ(ph_model_fname(std::string(300, 'n').c_str(), out, ".pml"), "");
    EXPECT_STREQ(ph_model_fname_any("nothing_here", out), "content\\meshes\\nothing_here.pml");
}

class counting_import final : public NxuPhysicsImport {
public:
    // Returns the number of calls so far, which is not zero, so every call counts as parsed.
    u32 parse(NxuInputStream&) override { return u32(++parsed); }
    int parsed = 0;
};

TEST(physics_names, parse_ph_data_skips_sources_it_does_not_parse)
{
    counting_import import;
    // The two source names give true without a parse, although no such files are there; the
    // missing .pbi33x gives false. Only the block reaches the importer, hence one parse at the
    // end.
    EXPECT_TRUE(parse_ph_data("content\\meshes\\a.dae", import, 0, nullptr));
    EXPECT_TRUE(parse_ph_data("content\\meshes\\a.pml2", import, 0, nullptr));
    EXPECT_FALSE(parse_ph_data("content\\meshes\\missing.pbi33x", import, 0, nullptr));
    const bytes data{1, 0xDF, 0x1B, 0, 0};
    const ph_file_data block{data.data(), u32(data.size())};
    EXPECT_TRUE(parse_ph_data("in memory", import, 0, &block));
    EXPECT_EQ(import.parsed, 1);
}

TEST(coordinate_mirror, negates_z_only_while_on)
{
    px::vec3 v{1, 2, 3};
    maya_cdt(v);
    EXPECT_EQ(v, (px::vec3{1, 2, 3}));
    conv_from_maya(1);
    maya_cdt(v);
    EXPECT_EQ(v, (px::vec3{1, 2, -3}));
    maya_cdt(v);
    EXPECT_EQ(v, (px::vec3{1, 2, 3}));
    nx_mat44 m;
    m.column[0][2] = 0.5f; // x column, z row
    m.column[2][2] = 0.7f;
    m.column[3][2] = 4;
    maya_cdt(m);
    // Mirroring both sides flips an element once for its row and once for its column if that is z.
    // So the x column's z changes sign, the z column's z changes twice and stays 0.7, and the
    // position's z flips.
    EXPECT_EQ(m.column[0][2], -0.5f);
    EXPECT_EQ(m.column[2][2], 0.7f);
    EXPECT_EQ(m.column[3][2], -4.0f);
    px::quat q{0.1f, 0.2f, 0.3f, 0.927f};
    maya_cdt(q);
    maya_cdt(q);
    // Exact equality is right here, since changing a sign twice loses no precision.
    EXPECT_EQ(q, (px::quat{0.1f, 0.2f, 0.3f, 0.927f}));
    // A binary read converts as it reads.
    reading r({1, 0xDF, 0x1B, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40});
    px::vec3 read;
    r.stream.readVector(read, "v");
    EXPECT_EQ(read, (px::vec3{1, 2, -3}));
    // The switch is global, so it is put back or later tests would read mirrored vectors. The
    // checks above are EXPECTs, which do not leave the test early and skip this line.
    conv_from_maya(0);
}

} // namespace
