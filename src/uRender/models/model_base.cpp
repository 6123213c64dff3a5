/*
 * Reads the header and material that model files share, and applies the material and control
 * substitutions of a preset link. The kind must already be set when load runs, because it decides
 * how both chunks are read. The header comes first and may take its shader from the level's
 * material map; a readable material chunk then replaces that choice. A preset link has to be
 * assigned before the load, since the material step uses the records it resolved.
 */
#include "uRender/models/model_base.h"

#include <cfloat>
#include <cstring>

#include "animation/manager/skeleton_manager.h"
#include "core/log/log.h"
#include "uRender/backend/shaders/uber_shader.h"
#include "uRender/models/chunk_cursor.h"
#include "uRender/models/mesh_server.h"
#include "uRender/models/model_names.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_material_factory.h"

namespace urender {

namespace {

constexpr u32 header_chunk = 1;
constexpr u32 material_chunk = 2;
constexpr u32 material_key_size = 260;
constexpr u16 material_no_mesh = 8;
constexpr u16 no_level_material = 0xFFFF;

// The texts a material chunk of this kind holds before anything else.
u32 material_texts(u16 kind) { return kind == 0 || kind == 5 ? 4 : 3; }

// Counts terminators from the read position to the chunk's end without moving the reader. An empty
// text counts too: the bytes "a", 0, 0 hold two texts.
bool terminated_texts(const vfs::reader_base& chunk, u32 count)
{
    const u8* at = chunk.pointer();
    const u8* end = chunk.data() + chunk.size();
    for (u32 found = 0; found < count; ++found) {
        const void* nul = std::memchr(at, 0, size_t(end - at));
        if (!nul)
            return false;
        at = static_cast<const u8*>(nul) + 1;
    }
    return true;
}

} // namespace

bool read_model_header(vfs::reader_base& reader, u8 (&header)[64])
{
    std::memset(header, 0, sizeof header);
    const bool read = reader.chunk_read(header_chunk, header, sizeof header);
    // load_static_models uses the version and kind without checking the result, so a failed read
    // has to leave zeros.
    if (!read)
        std::memset(header, 0, sizeof header);
    return read;
}

model_base::model_base()
{
    // An inverted box, min above max, so the first point merged into it sets both corners.
    bounding_box = {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}};
}

// The copy shares the shader and mesh with its source, but the occlusion words are left out and
// start at their initial values.
model_base::model_base(const model_base& source)
    : model(source),
      vis_scale(source.vis_scale),
      kind_flags(source.kind_flags),
      engine_material(source.engine_material),
      m_shader(source.m_shader),
      m_name(source.m_name),
      m_mesh(source.m_mesh)
{
    bounding_sphere = source.bounding_sphere;
    bounding_box = source.bounding_box;
    wait_for_shader();
}

// The mesh goes first, then the name and the shader (members end in the
// reverse of their order).
model_base::~model_base() { wait_for_shader(); }

void model_base::apply_header(const u8 (&header)[64], load_params& params)
{
    auto f = [&header](u32 offset) {
        float value;
        std::memcpy(&value, header + offset, sizeof value);
        return value;
    };
    // The scale is written to the caller's params and stays there after the load. A stored 0.25
    // gives 0.75; other kinds take the value the params already hold.
    if (kind() == 1)
        params.vis_scale = 1.0f - f(48);
    u16 index;
    std::memcpy(&index, header + 2, sizeof index);
    // An index beyond the level's map leaves both outputs untouched, so the model keeps the
    // material it had.
    if (index != no_level_material)
        meshes().level_material(index, engine_material, m_shader);
    bounding_box.min = {f(4), f(8), f(12), 0};
    bounding_box.max = {f(16), f(20), f(24), 0};
    bounding_sphere = {{f(28), f(32), f(36)}, f(40)};
    vis_scale = params.vis_scale;
}

bool model_base::load(const str_shared& name, const reader_ptr& reader, load_params& params)
{
    m_name = name;
    u8 header[64];
    if (read_model_header(*reader, header))
        apply_header(header, params);
    const reader_ptr material = reader->chunk_open(material_chunk);
    if (!material)
        return true;
    if (!terminated_texts(*material, material_texts(kind()))) {
        rlog("! model '%s': its material has no terminated texts; the header's is kept", name.c_str());
        return true;
    }
    return load_material(*material, params);
}

bool model_base::load_material(vfs::ireader& chunk, load_params& params)
{
    chunk_cursor in(chunk);
    str_shared texture = in.r_stringz();
    str_shared shader_name = in.r_stringz();
    const str_shared game_material = in.r_stringz();
    char key[material_key_size] = {};
    if (kind() == 0 || kind() == 5)
        in.r_stringz(key, sizeof key);
    // Kind 5 has a key but no flags word. Only bit 3 is kept: flags of 0x0018 give 8, flags of
    // 0x0010 give 0.
    if (kind() == 0)
        params.no_mesh = in.r_u16() & material_no_mesh;
    // Checked before any member changes, so a failed load still holds the header's material.
    if (in.failed) {
        rlog("! model '%s': its material chunk ends early", m_name.c_str());
        return false;
    }
    // Substitution must precede the two lookups below, which both take the replaced texture and
    // shader. The game material is never substituted.
    if (params.link && (params.link->preset || params.link->modificator))
        params.link->subst_material(lower_interned(key), texture, shader_name);
    m_shader = uber_shader(shader_name, texture, nullptr, nullptr);
    engine_material = engine.materials().map(shader_name, texture, game_material, 0xFFFF);
    return true;
}

// ---- preset links ---------------------------------------------------------------

namespace {

// The first of duplicate names wins. The result points into the list, so it is valid only while
// that list lives unchanged.
const tpreset* first_named(const u_vector<tpreset>& list, const str_shared& name)
{
    for (const tpreset& entry : list)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void apply_items(const tpreset* chosen, const str_shared& key, str_shared& texture, str_shared& shader)
{
    if (!chosen)
        return;
    // The first item with the key ends the search, even if its texts are empty; an empty text
    // keeps the value passed in.
    for (const tpreset::item& item : chosen->items) {
        if (!(item.material == key))
            continue;
        if (item.texture.size())
            texture = item.texture;
        if (item.shader.size())
            shader = item.shader;
        return;
    }
}

} // namespace

uskeleton::control_params control_params_of(const load_params& params)
{
    uskeleton::control_params out;
    out.flags = params.flags;
    const tpreset_link* link = params.link;
    if (!link)
        return out;
    // The modificator comes second, so its non-empty values override the preset's.
    for (const tpreset* record : {link->preset, link->modificator}) {
        if (!record)
            continue;
        if (record->hit_preset.size() != 0)
            out.hit_preset = record->hit_preset;
        if (record->voice.size() != 0)
            out.voice = record->voice;
    }
    return out;
}

// A null `with` resolves the names against the presets already held. A name that isn't found
// leaves a null record, which later steps skip, so the model still loads without that
// substitution.
void tpreset_link::assign(const model* to, const presets_ptr& with)
{
    owner = to;
    if (with)
        presets = with;
    if (presets && preset_name.size())
        preset = first_named(presets->presets, preset_name);
    if (presets && modificator_name.size())
        modificator = first_named(presets->modificators, modificator_name);
    const char* model_name = to ? to->name().c_str() : "";
    if (preset_name.size() && !preset)
        rlog("!!Can't find model preset [%s] in model [%s]", preset_name.c_str(), model_name);
    if (modificator_name.size() && !modificator)
        rlog("!!Can't find model preset modificator [%s] in model [%s]", modificator_name.c_str(), model_name);
}

// Both records are matched by the same key, the modificator last. If the preset gives texture A
// and shader S, and the modificator gives texture B with an empty shader, the result is B with S.
void tpreset_link::subst_material(const str_shared& key, str_shared& texture, str_shared& shader) const
{
    apply_items(preset, key, texture, shader);
    apply_items(modificator, key, texture, shader);
}

} // namespace urender
