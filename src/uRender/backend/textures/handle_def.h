#pragma once
// Texture descriptions: what the texture tools record about every texture
// of the content, one tagged archive "content\textures\<name>.bin" each.
//
// A textures::handle_def holds the texture's companion names (bump, detail,
// two auxiliary textures), a packed word of its kind, size exponents,
// flags, detail and bump codes and pixel format, its displacement height and
// its average colour. The texture server reads them all once when the
// device starts (handle_manager::load_all); a render texture attaches the
// description of its name and reads everything about itself from it; the
// description decides whether and how the texture streams.
//
// Descriptions are counted (atomic counts: textures are released on the
// streaming threads too) and come from a pool of 512 per block; the last
// release hands the object back to g_texture_manager's pool.
//
// Values read from a file are cut to their fields; a value that cannot be
// represented (a size of 0 or above 32,768, a NaN, a negative or oversized
// scale) is clamped and reported with "!A".

#include "core/archive/u_archive.h"
#include "core/memory/intrusive_ptr.h"
#include "core/memory/segregated_storage.h"
#include "core/strings/str_shared.h"
#include "uRender/backend/textures/asset_manager.h"

namespace textures {

class handle_def final : public gtl::intrusive_base_pool {
public:
    using ptr = gtl::intrusive_ptr<handle_def, gtl::intrusive_base_pool, gtl::getter,
                                   gtl::thread_safe_inc_dec<gtl::intrusive_base_pool>>;

    // Fields of the packed word: first bit and width in bits.
    struct field {
        u32 first;
        u32 bits;
    };
    static constexpr field type_field{0, 4};
    static constexpr field width_field{4, 4};
    static constexpr field height_field{8, 4};
    static constexpr field depth_field{12, 4};
    static constexpr field bump_height_field{16, 6};
    static constexpr field displ_type_field{22, 2};
    static constexpr field animated_field{28, 1};
    static constexpr field mipmapped_field{29, 1};
    static constexpr field streamable_field{30, 1};
    static constexpr field priority_field{31, 1};
    static constexpr field det_u_field{32, 10};
    static constexpr field det_v_field{42, 10};
    static constexpr field det_intensity_field{52, 6};
    static constexpr field format_field{58, 5};

    handle_def() = default;
    ~handle_def() = default;

    // Hands the object back to g_texture_manager's pool.
    void destroy_me() override;

    // Reads one description record (the fields in file order); each field
    // replaces only its own bits of the packed word.
    void load_bin(archive_stream& in);
    // Back to an empty description: names empty (the name is kept), packed
    // word and values 0.
    void clear();

    // Whether the streamed files of a texture are crunch files: streamable
    // types 0 and 5 whose pixel format is not 0, or whose average colour's
    // top byte is 0x00 or 0xFF.
    static bool check_crn(u32 type, u32 format, bool streamable, u32 average_color);
    bool is_crn() const { return check_crn(type(), format(), streamable(), average_color); }

    u32 get(field f) const { return u32(packed >> f.first) & ((1u << f.bits) - 1); }
    void set(field f, u32 value)
    {
        const u64 mask = ((u64(1) << f.bits) - 1) << f.first;
        packed = (packed & ~mask) | ((u64(value) << f.first) & mask);
    }

    u32 type() const { return get(type_field); }
    u32 format() const { return get(format_field); }
    u32 width() const { return 1u << get(width_field); }
    u32 height() const { return 1u << get(height_field); }
    bool animated() const { return get(animated_field) != 0; }
    bool streamable() const { return get(streamable_field) != 0; }

    str_shared name;
    str_shared bump_name;
    str_shared detail_name;
    str_shared aux_name[2];
    u64 packed = 0;
    float displacement_height = 0;
    u32 average_color = 0;
};

// The size exponent of a stored size: the integer part of log2(size) +
// 0.00001, cut to 4 bits; 0 and "!A" for sizes of 0 or above 32,768.
u32 size_exponent(u32 size, const char* name);

class handle_manager final : public asset_manager<handle_def> {
public:
    handle_manager();
    // The descriptions still loaded go back to the pool before it is freed.
    ~handle_manager() override { clear(); }

    void create(handle& out) override;
    void deallocate(handle_def* description) { m_pool.destroy(description); }

private:
    segregated_storage<handle_def, 512, threading::spin_lock> m_pool;
};

} // namespace textures

// The description manager of "content\textures\"; a static object that lives
// for the whole program.
extern textures::handle_manager* g_texture_manager;
