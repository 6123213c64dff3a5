/*
 * Reads and writes the two kinds of property record through keyed archive calls. Bit names and
 * allowed values are optional parts of a network property, so their flag is read or written just
 * before them and decides whether they are present. Saving repeats the loading order, and the
 * numbered lists have a fixed length that both sides share.
 */
#include "game/records/net_prop_rec.h"

#include "core/archive/u_archive.h"
#include "core/strings/sz.h"
#include "vEdiroz/types/record_defaults.h"

namespace {

// Keys "<prefix>0", "<prefix>1", ...
struct numbered_key {
    // Room for the longest keys used here: "value9" takes 7 bytes with its terminator, "bit31"
    // takes 6.
    char text[16];
    numbered_key(const char* prefix, u32 index) { sz_printf(text, sizeof(text), "%s%u", prefix, index); }
};

void load_bit_names(u_archive& in, u_vector<str_shared>& names)
{
    names.release();
    if (!grown(names.resize(prop_bit_count), "property bit names"))
        return;
    for (u32 bit = 0; bit < prop_bit_count; ++bit)
        names[bit] = in.r_str(0, numbered_key("bit", bit).text);
}

void save_bit_names(u_archive& out, const u_vector<str_shared>& names)
{
    const str_shared none;
    for (u32 bit = 0; bit < prop_bit_count; ++bit)
        out.w_str(0, numbered_key("bit", bit).text, "stringz", bit < names.size() ? names[bit] : none);
}

} // namespace

void net_prop_rec::load(u_archive& in)
{
    user_data_rec::load(in);
    min_value = in.r_s32(0, "min_value");
    def_value = in.r_s32(0, "def_value");
    max_value = in.r_s32(0, "max_value");
    persistent = in.r_bool(0, "persistent");
    bitwise = in.r_bool(0, "bitwise");
    // Emptied before the flag is tested, so a record loaded a second time keeps no names from the
    // first.
    bit_names.release();
    if (bitwise)
        load_bit_names(in, bit_names);
    tokenized = in.r_bool(0, "tokenized");
    allowed_values.release();
    if (tokenized) {
        grown(allowed_values.reserve(allowed_value_count), "allowed values");
        for (u32 i = 0; i < allowed_value_count; ++i) {
            // The cast keeps the bits: -1 is held as 0xFFFFFFFF, and save casts it back to -1.
            const u32 value = u32(in.r_s32(0, numbered_key("value", i).text));
            if (!grown(allowed_values.push_back(u_token{"", value}), "allowed values"))
                break;
        }
    }
    keep_defaults_if_cut(*this, in);
}

void net_prop_rec::save(u_archive& out) const
{
    user_data_rec::save(out);
    out.w_s32(0, "min_value", "s32", min_value);
    out.w_s32(0, "def_value", "s32", def_value);
    out.w_s32(0, "max_value", "s32", max_value);
    out.w_bool(0, "persistent", "bool", persistent);
    out.w_bool(0, "bitwise", "bool", bitwise);
    if (bitwise)
        save_bit_names(out, bit_names);
    out.w_bool(0, "tokenized", "bool", tokenized);
    if (tokenized)
        for (u32 i = 0; i < allowed_value_count; ++i)
            out.w_s32(0, numbered_key("value", i).text, "s32",
                      i < allowed_values.size() ? s32(allowed_values[i].value) : no_value);
}

void player_prop_rec::load(u_archive& in)
{
    name = in.r_str(0, "name");
    // Set again here so that the shared id holds whatever the record had before; less() then puts
    // no loaded record ahead of another.
    id = shared_id;
    load_bit_names(in, bit_names);
    keep_defaults_if_cut(*this, in);
}

void player_prop_rec::save(u_archive& out) const
{
    out.w_str(0, "name", "stringz", name);
    save_bit_names(out, bit_names);
}
