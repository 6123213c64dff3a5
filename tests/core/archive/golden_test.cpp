// Golden images of bulk archives: a few hundred records with recurring,
// typed, empty and null strings, written in every option mode the engine
// and the content tools use, against images built field by field here; the
// records go through the archive's own field operations and through records.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "archive_fixtures.h"
#include "core/archive/archive_record.h"

using namespace archive_test;
using namespace archive_def;

namespace {

constexpr u32 record_count = 300;

// More names than the string table has buckets, so that many share one.
std::string class_name(u32 i)
{
    switch (i % 97) {
    case 0: return "";
    case 1: return "a_rather_long_class_name_that_needs_a_heap_block_of_its_own";
    default: return "class_" + std::to_string((i * 7919u) % 131u);
    }
}

// Some records name their class as a typed string (the same text, another
// node, so another table index) or as the null string.
str_shared class_handle(u32 i)
{
    if (i % 29 == 5)
        return str_shared();
    const std::string text = class_name(i);
    return str_shared(text.c_str(), u32(text.size()), i % 13 == 3 ? 1 : 0);
}

struct record {
    u16 id;
    _vec3<float> position;
    u32 flags;
    bool active;
    u16 owner;
};

record make_record(u32 i)
{
    return {u16(i * 3), {float(i), 0.5f, -float(i) * 2}, i * 2654435761u, (i % 3) == 0, u16(i % 17 == 0 ? 0xFFFF : i)};
}

// The records go field by field through the archive (Fields = u_archive)
// or through a record_writer; both must give the same image.
template <class Fields>
void save_fields(Fields& out, u32 i)
{
    const record r = make_record(i);
    out.w_u16(0, "id", "u16", r.id);
    out.w_str(0, "class", "stringz", class_handle(i));
    out.w_vec3f(0, "position", "vec3f", r.position);
    out.w_flags32(0, "flags", "flags32", r.flags);
    out.w_bool(0, "active", "bool", r.active);
    out.w_entity_link(0, "owner", "entity_link, uobject_link", r.owner);
}

void save_record(u_archive& out, u32 i, bool through_record)
{
    if (through_record) {
        record_writer rec(out);
        save_fields(rec, i);
    } else {
        save_fields(out, i);
    }
}

void save_all(u_archive& out, const char* record_format, bool through_record)
{
    out.w_u32(0, "version", "u32", 12);
    {
        auto rows = out.w_array(0, "rows", record_format, record_count);
        for (u32 i = 0; i < record_count; ++i)
            save_record(**rows->next(), i, through_record);
    }
    out.w_str(0, "tail", "stringz", str_shared("end"));
}

// The image model: strings inline or as table indices in order of first
// use (told apart by text and string type; the null string has its own).
class model {
public:
    model(u8 options, const char* record_format) : m_options(options), m_format(record_format) {}

    bytes fields()
    {
        image out;
        tag(out, "version", "u32");
        out.u32v(12);
        tag(out, "rows", "array");
        tag(out, "rows", "section");
        tag(out, "count", "u32");
        out.u32v(record_count);
        for (u32 i = 0; i < record_count; ++i) {
            char caption[32];
            snprintf(caption, sizeof caption, m_format && *m_format ? m_format : "rec_%04d", i);
            tag(out, caption, "section");
            add_record(out, i);
        }
        tag(out, "tail", "stringz");
        string(out, "end", 0, false);
        return out.get();
    }

    bytes table() const
    {
        image out;
        out.u32v(u32(m_order.size()));
        for (const std::string& text : m_order)
            out.text(text.c_str());
        return out.get();
    }

private:
    bool tagged() const { return (m_options & debug_info) != 0; }

    void add_record(image& out, u32 i)
    {
        const record r = make_record(i);
        tag(out, "id", "u16");
        out.u16v(r.id);
        tag(out, "class", "stringz");
        const str_shared handle = class_handle(i);
        string(out, handle.c_str(), handle.type(), handle == str_shared());
        tag(out, "position", "vec3f");
        out.f32(r.position.x).f32(r.position.y).f32(r.position.z);
        tag(out, "flags", "flags32");
        tag(out, "flags", "u32");
        out.u32v(r.flags);
        tag(out, "active", "bool");
        out.u8v(r.active ? 1 : 0);
        tag(out, "owner", "entity_link, uobject_link");
        out.u16v(r.owner);
    }

    void tag(image& out, const char* name, const char* type)
    {
        if (!tagged())
            return;
        string(out, name, 0, false);
        string(out, type, 0, false);
    }

    void string(image& out, const std::string& text, u32 type, bool null)
    {
        if (!(m_options & string_table)) {
            out.text(text.c_str());
            return;
        }
        // The empty text has one node whatever the type asked for.
        const auto key = std::make_pair(null ? std::string("\1null") : text, text.empty() ? 0 : type);
        auto found = m_index.find(key);
        if (found == m_index.end()) {
            found = m_index.emplace(key, u32(m_order.size())).first;
            m_order.push_back(text);
        }
        out.u32v(found->second);
    }

    u8 m_options;
    const char* m_format;
    std::map<std::pair<std::string, u32>, u32> m_index;
    std::vector<std::string> m_order;
};

bytes expected_image(u8 options, const char* record_format)
{
    model m(options, record_format);
    const bytes fields = m.fields();
    image out;
    out.u8v(options);
    const bool chunked_data = (options & chunked) != 0;
    const u32 data_bytes = u32(fields.size()) + (chunked_data ? 8 : 0);
    if (options & string_table)
        out.chunk(0, data_bytes);
    if (chunked_data)
        out.chunk(chunked_id, u32(fields.size()));
    out.append(fields);
    if (options & string_table) {
        const bytes table = m.table();
        out.chunk(0, u32(table.size())).append(table);
    }
    return out.get();
}

template <class Fields>
void check_fields(Fields& a, u32 i)
{
    const record r = make_record(i);
    EXPECT_EQ(a.r_u16(0, "id"), r.id);
    const str_shared written_name = class_handle(i);
    const str_shared name = a.r_str(0, "class", written_name.type());
    // Null and empty both read back as the empty text.
    if (written_name.size()) {
        EXPECT_EQ(name, written_name);
    }
    EXPECT_STREQ(name.c_str(), written_name.c_str());
    EXPECT_EQ(a.r_vec3f(0, "position").z, r.position.z);
    EXPECT_EQ(a.r_flags32(0, "flags"), r.flags);
    EXPECT_EQ(a.r_bool(0, "active"), r.active);
    EXPECT_EQ(a.r_entity_link(0, "owner").id, r.owner);
}

void check_record(u_archive& a, u32 i, bool through_record)
{
    if (through_record) {
        record_reader rec(a);
        check_fields(rec, i);
    } else {
        check_fields(a, i);
    }
}

} // namespace

TEST(archive_golden, bulk_records_in_every_option_mode)
{
    struct mode {
        u8 options;
        const char* record_format;
    };
    // Saves (0x34), entity saves (0x30), the carried-over player (0x10), a
    // table without the data chunk (0x14), and tool files with debug tags
    // naming their records by the default and by their own format.
    const mode modes[] = {{0x34, nullptr}, {0x30, nullptr}, {0x10, nullptr}, {0x14, nullptr},
                          {0x11, nullptr}, {0x15, "key_%.4d"}, {0x35, ""}};
    for (const mode& each : modes) {
        for (const bool through_record : {false, true}) {
            SCOPED_TRACE(testing::Message() << "options " << int(each.options) << (through_record ? ", records" : ""));
            const bytes written = write_archive(
                each.options, [&](u_archive& out) { save_all(out, each.record_format, through_record); });
            const bytes expected = expected_image(each.options, each.record_format);
            ASSERT_EQ(written.size(), expected.size());
            EXPECT_TRUE(written == expected);

            reading in(written);
            EXPECT_EQ(in->r_u32(0, "version"), 12u);
            u32 read = 0;
            if (auto rows = in->r_array(0, "rows", each.record_format))
                for (auto* row = rows->next(); *row; row = rows->next(), ++read)
                    check_record(**row, read, through_record);
            EXPECT_EQ(read, record_count);
            EXPECT_STREQ(in->r_str(0, "tail").c_str(), "end");
            EXPECT_FALSE(in->failed());
        }
    }
}
