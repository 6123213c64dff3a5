/*
 * Turns a material, given as a shader name and a texture string, into an effect definition and a
 * resolved texture string, then requests the shader for that pair. The name passes through a
 * rename table and the shader manager's substitutions; names containing "deffer" then take the
 * deferred or terrain rules, and the rest get a fixed texture layout. The rules collect defines in
 * a list while a bounded appender writes the texture string, and the sorted list finally becomes
 * the suffix of the effect name. Particles follow a separate path that ends in the same suffix
 * step. The specialisation pointer is shared by the whole process and has to be set before the
 * requests that rely on it.
 */
#include "uRender/backend/shaders/uber_shader.h"

#include <cstring>

#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "uRender/backend/shaders/shader_manager.h"
#include "uRender/backend/textures/texture_server.h"

namespace {

// The buffers of the rules: the engine's path size.
constexpr u32 text_size = 260;

// Only the pointer is kept, so the string has to outlive the requests made while it is set.
// deferred_material reads it when its caller passes no specialisation.
const char* s_specialisation = nullptr;

// Appends to a caller's text buffer without ever writing past it; once a
// piece does not fit, the text is marked overflowed and no longer grows.
class text_appender {
public:
    // With keep set, appending continues after the text already in the buffer; otherwise the
    // buffer starts out empty.
    text_appender(char* buffer, u32 size, bool keep) : m_buffer(buffer), m_size(size)
    {
        // A buffer of size 0 has no room even for the terminator, so it is never touched and
        // counts as overflowed from the start.
        if (size == 0) {
            m_overflow = true;
            return;
        }
        // The scan stops at size - 1, so a buffer without a terminator is cut at its last byte
        // instead of being read past its end.
        if (keep)
            m_length = u32(strnlen(buffer, size - 1));
        m_buffer[m_length] = 0;
    }

    text_appender& add(const char* text, u32 length)
    {
        if (m_overflow)
            return *this;
        // The sum is taken in 64 bits so that a huge length cannot wrap around. The >= keeps one
        // byte for the terminator: with 200 of 260 bytes used, 59 more characters fit and 60
        // overflow.
        if (u64(m_length) + length >= m_size) {
            m_overflow = true;
            return *this;
        }
        std::memcpy(m_buffer + m_length, text, length);
        m_length += length;
        m_buffer[m_length] = 0;
        return *this;
    }
    text_appender& add(const char* text) { return add(text, u32(std::strlen(text))); }
    text_appender& add(const str_shared& text) { return add(text.c_str(), text.size()); }
    text_appender& add_number(u32 value)
    {
        // The largest u32 has ten digits, so twelve bytes hold any value with its terminator.
        char digits[12];
        sz_printf(digits, sizeof(digits), "%u", value);
        return add(digits);
    }

    bool overflow() const { return m_overflow; }
    u32 length() const { return m_length; }

private:
    char* m_buffer;
    u32 m_size;
    u32 m_length = 0;
    bool m_overflow = false;
};

// Changes only A to Z, whatever the locale; path separators and bytes above 127 stay as they are.
void lower_ascii(char* text)
{
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = char(*text - 'A' + 'a');
}

// Copies a whole text; false when it does not fit.
bool copy_text(char* out, u32 size, const char* text)
{
    // A null text counts as an empty one. The text is added as one piece, so a failed copy leaves
    // an empty string rather than a truncated one.
    text_appender copy(out, size, false);
    return !copy.add(text ? text : "").overflow();
}

const str_shared& default_value()
{
    // Built on the first call, which the language makes safe when several threads arrive at once.
    // It is the value given to the defines that the rules switch on themselves.
    static const str_shared one("1");
    return one;
}

// The define names the rules test, add and remove, built once so that a rule does not construct a
// string from a literal each time it runs.
struct define_names {
    str_shared use_lmao{"use_lmao"};
    str_shared env_from_bump{"env_from_bump"};
    str_shared use_bumpmap{"use_bumpmap"};
    str_shared use_detail{"use_detail"};
    str_shared use_aux0_tex{"use_aux0_tex"};
    str_shared use_aux1_tex{"use_aux1_tex"};
    str_shared no_parr{"no_parr"};
    str_shared no_displ{"no_displ"};
    str_shared no_tess{"no_tess"};
    str_shared skin_shader{"skin_shader"};
    str_shared use_selflight{"use_selflight"};
    str_shared bush_anime{"bush_anime"};
    str_shared tree_anime{"tree_anime"};
    str_shared tree_anime_weak{"tree_anime_weak"};
    str_shared grass_anime{"grass_anime"};
    str_shared hair{"hair"};
    str_shared pfx_smoke{"pfx_smoke"};
    str_shared mode_distort{"mode_distort"};
};

const define_names& rule_names()
{
    static const define_names table;
    return table;
}

// The geometry shaders that have no form of their own without displacement.
struct rename_rule {
    const char* from;
    const char* to;
};
// The table is searched once per name and the result is not looked up again, so a target must not
// itself need renaming. At present no target appears in the left column.
constexpr rename_rule geometry_renames[] = {
    {"geometry\\skin", "geometry\\default"},
    {"geometry\\skin_aref", "geometry\\default_aref"},
    {"geometry\\skin_hair", "geometry\\default_aref"},
    {"geometry\\tessellate", "geometry\\default"},
    {"geometry\\displace", "geometry\\default"},
    {"geometry\\default_no_parr", "geometry\\default"},
    {"geometry\\default_no_tess", "geometry\\default"},
    {"geometry\\fresnel_skin", "geometry\\fresnel"},
    {"geometry\\fresnel_skin_env", "geometry\\fresnel_env"},
    {"geometry\\default_env_no_tess", "geometry\\default_env"},
};

// Compares the whole name, case included, so a name that carries defines after a '/' passes
// through unchanged. The result is either a literal or the argument itself, and is then valid only
// as long as the argument.
const char* renamed_geometry(const char* shader)
{
    for (const rename_rule& rule : geometry_renames)
        if (std::strcmp(shader, rule.from) == 0)
            return rule.to;
    return shader;
}

// The substitution of a shader name, or the name itself.
str_shared substituted(const char* shader)
{
    const str_shared name(shader);
    // The manager answers with the empty string when it has no mapping for the name.
    const str_shared mapped = gres_shader()->substitution(name);
    return mapped == str_shared::empty ? name : mapped;
}

// The shader template with its one "%s" replaced by the specialisation (an
// absent one by nothing). The template is material data: no other part of
// it is interpreted as a format.
bool specialised(const char* shader, const char* specialisation, char* out, u32 size)
{
    text_appender text(out, size, false);
    // Only the first "%s" is filled; a later one would be copied as plain text. "deffer_model_%s"
    // with "level" becomes "deffer_model_level", and with a null specialisation "deffer_model_".
    const char* hole = std::strstr(shader, "%s");
    if (!hole)
        return !text.add(shader).overflow();
    text.add(shader, u32(hole - shader)).add(specialisation ? specialisation : "").add(hole + 2);
    return !text.overflow();
}

// What the texture server knows about a base texture. The names stay empty and the type stays 0
// when the texture has no description, so the rules then see neither bump nor detail.
struct companions {
    str_shared bump;
    str_shared detail;
    u32 type = 0;
    bool described = false;
};

// A name that is empty after trimming counts as absent. Trimming edits its buffer, so it works on
// a copy and the shared name stays intact.
bool present(const str_shared& name)
{
    char trimmed[text_size];
    sz_printf(trimmed, sizeof(trimmed), "%s", name.c_str());
    return sz_trim(trimmed)[0] != 0;
}

companions companions_of(const char* texture)
{
    companions found;
    const textures::handle_def::ptr& description = gres_texture()->get_handle(str_shared(texture));
    if (!description)
        return found;
    found.described = true;
    found.type = description->type();
    if (present(description->bump_name))
        found.bump = description->bump_name;
    if (present(description->detail_name))
        found.detail = description->detail_name;
    return found;
}

// The lightmap part of the texture string, from its first "lmap"; null
// (with "!A") when the part names none, and the part is then skipped.
const char* lightmap_part(const char* textures, const char* shader)
{
    // The result points into the given string and runs to its end: "wall,lmap#1,lmap#2" gives
    // "lmap#1,lmap#2". It needs no freeing but lives only as long as that string.
    const char* part = std::strstr(textures, "lmap");
    if (!part)
        rlog("!A shader %s: light map part of '%s' names no 'lmap': skipped", shader, textures);
    return part;
}

// What the material rules work on.
struct material {
    char textures[text_size];  // T: the texture string, lowered
    char base[text_size];      // B: T up to the light map's ','
    // Set by the ',' alone; whether "lmap" follows is tested later by lightmap_part.
    bool has_lightmap = false;
    bool explicit_textures = false;
    companions described;
};

// Fills the rest of the material from its (lowered) texture string.
void read_material(material& m)
{
    // A material that spells out "t_base=" brings its own texture string, which deferred_material
    // uses in place of the composed one.
    m.explicit_textures = std::strstr(m.textures, "t_base=") != nullptr;
    sz_printf(m.base, sizeof(m.base), "%s", m.textures);
    // For "wall,lmap#1" the base becomes "wall", while the full string stays in textures for
    // lightmap_part.
    if (char* comma = std::strchr(m.base, ',')) {
        *comma = 0;
        m.has_lightmap = true;
    }
    // The description is looked up without anything from the first '*' on. The base keeps that
    // part, so it still reaches "t_base=".
    char key[text_size];
    sz_printf(key, sizeof(key), "%s", m.base);
    if (char* star = std::strchr(key, '*'))
        *star = 0;
    m.described = companions_of(key);
}

// A wrong texture type or detail count is logged but does not stop the rules; the texture string
// is composed from whatever the description holds.
void terrain_rules(const char* effect, material& m, define_list& list, text_appender& out)
{
    if (m.described.type != 4)
        rlog("!!A Terrain texture '%s' must be 'DIFFUSE TERRAIN' type.", m.base);
    out.add("t_base=").add(m.base).add("/t_detail=").add(m.described.bump);
    if (m.has_lightmap)
        if (const char* lightmap = lightmap_part(m.textures, effect)) {
            // The define is added only once the light map part has been found, so this rule never
            // adds use_lmao without a matching "/t_hemi=".
            def_append(list, rule_names().use_lmao, default_value());
            out.add("/t_hemi=").add(lightmap);
        }
    const char* details = m.described.detail.c_str();
    const u32 count = sz_item_count(details, ',');
    if (count != 4)
        rlog("!!A Terrain texture '%s' must have 4 detail textures.", m.base);
    // Follows the actual number of detail textures. A first item "sand" adds
    // "/t_d0=sand/t_n0=sand#nm", so the normal map is named after the detail texture.
    for (u32 i = 0; i < count; ++i) {
        char item[text_size];
        sz_item(details, i, item, sizeof(item), ',', "", false);
        out.add("/t_d").add_number(i).add("=").add(item);
        out.add("/t_n").add_number(i).add("=").add(item).add("#nm");
    }
}

// Adds each optional texture together with the define that announces it, so that the effect and
// the texture string agree on what is bound.
void deferred_rules(const char* effect, material& m, define_list& list, text_appender& out)
{
    // These three kinds get the base texture and the environment map only: bump, detail and light
    // map are all held back. The tests look for substrings, so longer names containing them match
    // too.
    const bool special = std::strstr(effect, "deffer_wmark") || std::strstr(effect, "deffer_fwd") ||
                         std::strstr(effect, "deffer_distort");
    const bool lightmap = m.has_lightmap && !special;
    // A definition that carries use_selflight gets no bump map, even if its texture has one.
    const bool bump = m.described.bump.size() && !special && !def_exist(list, rule_names().use_selflight);
    // env_from_bump has no meaning without a bump map, so it goes even when the definition asked
    // for it.
    if (!bump)
        def_remove(list, rule_names().env_from_bump);
    out.add("t_base=").add(m.base).add("/t_envmap=$env");
    if (bump) {
        def_append(list, rule_names().use_bumpmap, default_value());
        out.add("/t_bump=").add(m.described.bump);
    }
    if (m.described.detail.size() && !special) {
        def_append(list, rule_names().use_detail, default_value());
        out.add("/t_detail=").add(m.described.detail);
    }
    if (lightmap)
        if (const char* part = lightmap_part(m.textures, effect)) {
            def_append(list, rule_names().use_lmao, default_value());
            out.add("/t_hemi=").add(part);
        }
    // Both tests are needed, since "deffer_xmodel" does not contain "deffer_model". For these
    // effects the animation defines are removed even when the definition named them; removing an
    // absent one does nothing.
    if (std::strstr(effect, "deffer_model") || std::strstr(effect, "deffer_xmodel")) {
        const define_names& names = rule_names();
        for (const str_shared* anime :
             {&names.bush_anime, &names.tree_anime, &names.tree_anime_weak, &names.grass_anime})
            def_remove(list, *anime);
    }
}

// Always returns false, so a caller can log and fail in a single return statement.
bool refuse(const char* what, const char* shader, const char* textures)
{
    rlog("!A shader '%s' (textures '%s'): the %s does not fit: no shader", shader, textures ? textures : "", what);
    return false;
}

} // namespace

// A linear search that stops at the first match, which is the only one as long as names enter the
// list through def_append.
u32 def_index(const define_list& list, const str_shared& name)
{
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i].first == name)
            return i;
    return 0xFFFFFFFFu;
}

bool def_exist(const define_list& list, const str_shared& name) { return def_index(list, name) != 0xFFFFFFFFu; }

void def_append(define_list& list, const str_shared& name, const str_shared& value)
{
    if (def_exist(list, name))
        return;
    if (!list.push_back({name, value}))
        rlog("!A define '%s' dropped: no memory for the define list", name.c_str());
}

// The order of the list changes here, which does no harm because build_variation sorts before
// writing.
void def_remove(define_list& list, const str_shared& name)
{
    const u32 at = def_index(list, name);
    if (at != 0xFFFFFFFFu)
        list.erase_fast(at);
}

char* parse_effect_def(char* text, define_list& list)
{
    // A text without '/' has no defines: it is returned unchanged and the list is not touched.
    char* slash = std::strchr(text, '/');
    if (!slash)
        return text;
    *slash = 0;
    // "deffer_model/use_detail=1//hair" leaves "deffer_model" in text and adds use_detail with "1"
    // and hair with an empty value. The empty item between the two slashes is skipped.
    for (const char* item = slash + 1;;) {
        const char* end = std::strchr(item, '/');
        if (!end)
            end = item + std::strlen(item);
        if (end != item) {
            // The search stays within the item, so an '=' in a later item is not taken for this
            // one. Only the first '=' splits: "a=b=c" has the name "a" and the value "b=c".
            const char* equals = static_cast<const char*>(std::memchr(item, '=', size_t(end - item)));
            const char* name_end = equals ? equals : end;
            const char* value = equals ? equals + 1 : end;
            def_append(list, str_shared(item, u32(name_end - item), 0), str_shared(value, u32(end - value), 0));
        }
        // For the last item end stands on the terminator, so stepping past it would leave the
        // text.
        if (!*end)
            return text;
        item = end + 1;
    }
}

bool build_variation(define_list& list, char* out, u32 size)
{
    // The defines arrive in whatever order the material and the rules produced them. Sorting gives
    // one set of defines one spelling, without which the same effect would be looked up under
    // several strings.
    _shell_sort(list.data(), list.size(), [](const auto& a, const auto& b) { return a.first.crc() < b.first.crc(); });
    text_appender text(out, size, true);
    // The length of the effect name, which the caller has already put into out. On overflow the
    // text is cut back to here, removing pairs that did fit.
    const u32 before = text.length();
    for (const auto& [name, value] : list)
        text.add("/").add(name).add("=").add(value);
    if (text.overflow()) {
        out[before] = 0;
        return false;
    }
    return true;
}

void uber_specialize(const char* name) { s_specialisation = name; }

const char* uber_specialize() { return s_specialisation; }

namespace {

// Takes out these defines whether they came from the material or from anywhere else; left in, they
// would become part of the definition and select a different effect.
void remove_displacement_defines(define_list& list)
{
    const define_names& names = rule_names();
    for (const str_shared* define : {&names.no_displ, &names.no_tess, &names.no_parr, &names.skin_shader, &names.hair})
        def_remove(list, *define);
}

// Keeps the definition as one piece: its defines are neither parsed nor sorted, and the whole
// texture string becomes the base. After a failure the outputs may be partly filled and must not
// be used.
bool forward_material(const char* shader, const char* textures, char* effect_out, char* textures_out, u32 size)
{
    if (!copy_text(effect_out, size, shader))
        return false;
    text_appender out(textures_out, size, false);
    out.add("t_base=").add(textures).add("/t_envmap=$env/t_rgbnoise=noise");
    return !out.overflow();
}

bool deferred_material(const char* shader, const char* specialisation, material& m, char* effect_out,
                       char* textures_out, u32 size)
{
    char effect[text_size];
    // The caller's specialisation wins over the process-wide one. It is filled in before parsing,
    // so the defines are split off from the finished text.
    if (!specialised(shader, specialisation ? specialisation : s_specialisation, effect, sizeof(effect)))
        return false;
    define_list list;
    // Parsing runs before the rules, and def_append keeps the first value. A define given in the
    // definition therefore wins over the rule that would set it: "use_detail=0" stays 0.
    parse_effect_def(effect, list);
    text_appender out(textures_out, size, false);
    // Parsing has cut the defines off, so this tests the effect name alone.
    if (std::strstr(effect, "terrain"))
        terrain_rules(effect, m, list, out);
    else
        deferred_rules(effect, m, list, out);
    if (out.overflow())
        return false;
    // The material's own texture string replaces the composed one, but only after the rules have
    // run, because they also choose the defines. Terrain keeps its composed string.
    if (m.explicit_textures && std::strstr(effect, "terrain") == nullptr && !copy_text(textures_out, size, m.textures))
        return false;
    remove_displacement_defines(list);
    // The name has to be in effect_out first, since build_variation appends to the text it finds
    // there.
    return copy_text(effect_out, size, effect) && build_variation(list, effect_out, size);
}

} // namespace

bool uber_shader_params(const char* shader, const char* textures, const char* specialisation, const char* name,
                        int displacement, int tessellation, char* effect_out, char* textures_out, u32 size)
{
    // Displacement is always off: the tessellation flag has nothing to do.
    (void)name, (void)displacement, (void)tessellation;
    material m;
    // A null texture string is treated as an empty one. The copy is needed because the next step
    // edits it.
    if (!copy_text(m.textures, sizeof(m.textures), textures))
        return refuse("texture string", shader, textures);
    // Done before any rule looks at the string, as the searches for "t_base=" and "lmap" tell
    // upper from lower case.
    lower_ascii(m.textures);
    // Renaming comes first, so the substitution is looked up for the renamed shader. The "deffer"
    // test below then sees the final name.
    const str_shared effect = substituted(renamed_geometry(shader ? shader : ""));
    if (!std::strstr(effect.c_str(), "deffer")) {
        if (!forward_material(effect.c_str(), m.textures, effect_out, textures_out, size))
            return refuse("definition", shader, textures);
        return true;
    }
    read_material(m);
    if (!deferred_material(effect.c_str(), specialisation, m, effect_out, textures_out, size))
        return refuse("definition", shader, textures);
    return true;
}

bool try_link_t(define_list& list, const str_shared& define, const str_shared& texture, const char* prefix,
                char* out, u32 size, const char* shader_text)
{
    // An effect that does not ask for the texture needs no link, and that counts as success.
    if (!def_exist(list, define))
        return true;
    if (texture.size() && gres_texture()->get_handle(texture)) {
        text_appender text(out, size, true);
        return !text.add(prefix).add(texture).overflow();
    }
    // Without the define the effect no longer asks for a texture that the texture string does not
    // name. This is still a success; only an overflow returns false.
    def_remove(list, define);
    rlog("!!A shader %s(tex:%s): missing texture", shader_text, texture.c_str());
    return true;
}

namespace {

// Deferred particles take a bump map from the description; others may take a detail texture. The
// second test reads message, the full definition, because effect has already lost its defines to
// parsing.
void particle_companions(const textures::handle_def& description, const char* effect, const char* message,
                         const str_shared& texture, define_list& list, text_appender& out)
{
    if (std::strstr(effect, "deffer_particle")) {
        if (present(description.bump_name)) {
            def_append(list, rule_names().use_bumpmap, default_value());
            out.add("/t_bump=").add(description.bump_name);
        }
    } else if (std::strstr(message, "pfx_smoke") || std::strstr(message, "mode_distort=2")) {
        if (present(description.detail_name)) {
            def_append(list, rule_names().use_detail, default_value());
            out.add("/t_detail=").add(description.detail_name);
        } else {
            rlog("!!A shader %s(tex:%s) needs detail texture attached", message, texture.c_str());
            // Both effects depend on the detail texture, so the particle falls back to a
            // definition without them.
            def_remove(list, rule_names().pfx_smoke);
            def_remove(list, rule_names().mode_distort);
        }
    }
}

} // namespace

bool particle_shader_params(const str_shared& shader, const str_shared& texture, char* effect_out,
                            char* textures_out, u32 size)
{
    const str_shared substitution = gres_shader()->substitution(shader);
    const char* source = substitution == str_shared::empty ? shader.c_str() : substitution.c_str();
    char effect[text_size];
    char message[text_size];
    if (!copy_text(effect, sizeof(effect), source))
        return refuse("definition", shader.c_str(), texture.c_str());
    // Keeps the full definition before parse_effect_def cuts the text at its first '/'. The
    // defines are still searched for in it, and the log lines print it.
    std::memcpy(message, effect, sizeof(message));
    define_list list;
    parse_effect_def(effect, list);
    text_appender out(textures_out, size, false);
    out.add("t_base=").add(texture);
    const textures::handle_def::ptr& description = gres_texture()->get_handle(texture);
    bool fits = !out.overflow();
    if (description && fits) {
        particle_companions(*description, effect, message, texture, list, out);
        // try_link_t opens its own appender on the same buffer, continuing at the terminator. The
        // appender out does not see that growth, so it must not be written to after the first
        // link.
        fits = !out.overflow() &&
               try_link_t(list, rule_names().use_aux0_tex, description->aux_name[0], "/t_aux0=", textures_out, size,
                          message) &&
               try_link_t(list, rule_names().use_aux1_tex, description->aux_name[1], "/t_aux1=", textures_out, size,
                          message);
    }
    // The name goes in before the defines, as in deferred_material.
    if (!fits || !copy_text(effect_out, size, effect) || !build_variation(list, effect_out, size))
        return refuse("definition", shader.c_str(), texture.c_str());
    return true;
}

gtl::intrusive_ptr<urender::shader> uber_shader(const str_shared& shader, const str_shared& textures,
                                                const char* specialisation, const char* name)
{
    char effect[text_size] = {};
    char texture_string[text_size] = {};
    gtl::intrusive_ptr<urender::shader> handle;
    // The buffers passed here have to be text_size bytes, the size given to the rules. The handle
    // stays null when the rules refuse the material.
    if (uber_shader_params(shader.c_str(), textures.c_str(), specialisation, name, 0, 0, effect, texture_string,
                           text_size))
        urender::create_shader(handle, effect, texture_string, nullptr, urender::new_variation, name);
    return handle;
}
