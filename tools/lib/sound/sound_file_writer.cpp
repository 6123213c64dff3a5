/*
 * Turns a wave description into an Ogg Vorbis file in memory. sound_wave_samples computes
 * interleaved floats, the encoder passes them through libvorbis and collects finished pages, and
 * sound_file_bytes joins the pages, applying the requested damage on the way. The encoder's
 * methods share one libvorbis state, so the order is fixed: construct, check ready, headers, then
 * feed, which drains as it goes. The demo functions choose a wave from a sound's name and write
 * the results below a content root.
 */
#include "sound/sound_file_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vorbis/vorbisenc.h>

namespace vfx {

namespace {

constexpr float two_pi = 6.283185307f;

float envelope(const sound_wave& wave, u32 frame)
{
    // With decay 9 a frame 0.4 seconds in is scaled by exp(-3.6), about 0.027.
    return wave.decay > 0 ? std::exp(-wave.decay * float(frame) / float(wave.rate)) : 1.0f;
}

float noise(u32& state)
{
    state = state * 1664525u + 1013904223u;
    // The generator's top 24 bits divided by 2^23 lie in [0, 2), so the result lies in [-1, 1).
    // The state is the caller's and moves on with each call.
    return float(state >> 8) / float(1u << 23) - 1.0f;
}

float sample_of(const sound_wave& wave, u32 frame, u32 channel, u32& state)
{
    const float t = float(frame) / float(wave.rate);
    const float frequency = channel ? wave.frequency * 1.5f : wave.frequency;
    switch (wave.kind) {
    case sound_wave::tone:
        return std::sin(two_pi * frequency * t);
    case sound_wave::noise_burst:
        return noise(state);
    case sound_wave::clicks: {
        // The frequency is a distance in frames here, not a pitch: 2205 over 13230 frames gives
        // six impulses. Below 1 it would truncate to 0 and the modulo would divide by zero.
        const u32 every = wave.frequency >= 1 ? u32(wave.frequency) : 1;
        return frame % every == 0 ? 1.0f : 0.0f;
    }
    case sound_wave::thump:
        // The phase grows as t - t²/2, so the momentary pitch is frequency × (1 - t): 90 Hz has
        // fallen to 67.5 Hz after a quarter second.
        return std::sin(two_pi * frequency * t * (1.0f - 0.5f * t));
    }
    return 0;
}

// The stream's pages as the encoder cut them: headers first.
struct ogg_pages {
    std::vector<bytes> pages;
    u32 header_pages = 0;

    // Copies the page, since libogg's pointers lead into the stream's own buffers, which later
    // calls reuse.
    void add(const ogg_page& page)
    {
        bytes one(page.header, page.header + page.header_len);
        one.insert(one.end(), page.body, page.body + page.body_len);
        pages.push_back(std::move(one));
    }
};

// Owns the libvorbis and libogg state of one stream. `ready` tells whether the set-up got past the
// rate and channel check; until then only `info` is initialized, and the destructor clears only
// that.
struct encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool ready = false;

    explicit encoder(const sound_wave& wave)
    {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, long(wave.channels), long(wave.rate), 0.4f) != 0)
            return;
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        // The seed doubles as the Ogg stream's serial number.
        ogg_stream_init(&stream, int(wave.seed));
        ready = true;
    }
    ~encoder()
    {
        if (ready) {
            // The parts go in reverse order of their set-up, with `info` last because the dsp
            // state points to it.
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&comment);
        }
        vorbis_info_clear(&info);
    }
    encoder(const encoder&) = delete;
    encoder& operator=(const encoder&) = delete;

    void headers(ogg_pages& out)
    {
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream, &identification);
        ogg_stream_packetin(&stream, &comments);
        ogg_stream_packetin(&stream, &codebooks);
        ogg_page page;
        // Flushing, rather than waiting for full pages, ends the headers on a page boundary, as
        // Vorbis requires: audio must begin on a fresh page.
        while (ogg_stream_flush(&stream, &page))
            out.add(page);
        // Every page so far counts as a header, so this has to run before feed on an empty `out`.
        out.header_pages = u32(out.pages.size());
    }

    // Small pages (one every few packets), so that even a short sound has
    // several and a hole can be cut without touching its ends.
    void drain(ogg_pages& out)
    {
        ogg_packet packet;
        ogg_page page;
        u32 packets = 0;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                const bool flush = ++packets % 4 == 0 || packet.e_o_s;
                // Flush closes a page on whatever packets are waiting; pageout yields one only
                // when libogg finds enough gathered.
                while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
                    out.add(page);
            }
        }
    }

    void feed(const std::vector<float>& samples, const sound_wave& wave, ogg_pages& out)
    {
        constexpr u32 step = 1024;
        for (u32 at = 0; at < wave.frames; at += step) {
            // The last step takes the remainder: 17640 frames make 17 steps of 1024 and one of
            // 232.
            const u32 count = std::min(step, wave.frames - at);
            float** buffer = vorbis_analysis_buffer(&dsp, int(count));
            // libvorbis wants one array per channel, so the interleaved samples are split here.
            for (u32 i = 0; i < count; ++i)
                for (u32 c = 0; c < wave.channels; ++c)
                    buffer[c][i] = samples[(at + i) * wave.channels + c];
            vorbis_analysis_wrote(&dsp, int(count));
            drain(out);
        }
        // A count of zero marks the end of the stream. The drain after it fetches the packets
        // still held back, the last of them flagged as the end.
        vorbis_analysis_wrote(&dsp, 0);
        drain(out);
    }
};

} // namespace

std::vector<float> sound_wave_samples(const sound_wave& wave)
{
    std::vector<float> out(size_t(wave.frames) * wave.channels);
    // One noise state serves all channels in turn, so stereo noise differs between left and right,
    // and the same seed repeats the same samples.
    u32 state = wave.seed;
    for (u32 frame = 0; frame < wave.frames; ++frame)
        for (u32 c = 0; c < wave.channels; ++c)
            out[size_t(frame) * wave.channels + c] =
                wave.amplitude * envelope(wave, frame) * sample_of(wave, frame, c, state);
    return out;
}

bytes sound_file_bytes(const sound_wave& wave, const sound_file_options& options)
{
    if (wave.channels < 1 || wave.channels > 2)
        return {};
    encoder coder(wave);
    if (!coder.ready)
        return {};
    ogg_pages pages;
    coder.headers(pages);
    coder.feed(sound_wave_samples(wave), wave, pages);
    const u32 audio = u32(pages.pages.size()) - pages.header_pages;
    // With 3 header pages and 8 audio pages, page 7 is dropped. At least three audio pages are
    // needed for the first and last to stay; ~0u matches no index and so drops nothing.
    const u32 left_out = options.hole && audio >= 3 ? pages.header_pages + audio / 2 : ~0u;
    bytes out;
    for (u32 i = 0; i < pages.pages.size(); ++i)
        if (i != left_out)
            out.insert(out.end(), pages.pages[i].begin(), pages.pages[i].end());
    // Cutting comes before padding, so both can be combined: cut_to 1000 with pad_to 4096 leaves
    // 1000 bytes of the stream and 3096 zeros.
    if (options.cut_to && options.cut_to < out.size())
        out.resize(options.cut_to);
    if (options.pad_to > out.size())
        out.resize(options.pad_to, 0);
    return out;
}

sound_file_record sound_file_record_of(const sound_wave& wave)
{
    sound_file_record record;
    record.num_channels = u8(wave.channels);
    // Two bytes for each decoded sample, not the file's size: 17640 mono frames give 35280.
    record.bytes_total = wave.frames * 2 * wave.channels;
    return record;
}

sound_wave demo_sound_wave(const std::string& name)
{
    sound_wave wave;
    // The hash is the standard library's own, so a name keeps its wave within one build, but
    // another library may give it other noise.
    wave.seed = u32(std::hash<std::string>()(name));
    if (name.rfind(demo_rifle_shot_sound, 0) == 0) {
        wave.kind = sound_wave::noise_burst;
        wave.frames = 44100 * 2 / 5;
        wave.amplitude = 0.9f;
        wave.decay = 9;
    } else if (name == demo_hall_ambience) {
        // A low hum of two seconds whose end meets its start.
        wave.kind = sound_wave::tone;
        wave.frames = 44100 * 2;
        // Two seconds at 110 Hz are 220 whole periods, and without decay the level matches too, so
        // the loop has no step.
        wave.frequency = 110;
        wave.amplitude = 0.2f;
        wave.decay = 0;
    } else if (name.rfind("step\\", 0) == 0) {
        wave.kind = sound_wave::thump;
        wave.frames = 44100 / 4;
        wave.frequency = 90;
        wave.amplitude = 0.25f;
        wave.decay = 18;
    } else {
        // The seed's parity picks the kind, so it follows from the name's hash.
        wave.kind = wave.seed % 2 ? sound_wave::clicks : sound_wave::noise_burst;
        wave.frames = 44100 * 3 / 10;
        wave.frequency = 2205;
        wave.amplitude = 0.5f;
        wave.decay = 14;
    }
    return wave;
}

std::filesystem::path sound_file_path(const std::filesystem::path& root, const std::string& name)
{
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    // The extension is appended to the text, so a dot within a name survives. A name "step\a" ends
    // up as step/a.vba.
    return root / "content" / "sounds" / (relative + ".vba");
}

bool write_demo_sound_files(const std::filesystem::path& root)
{
    bytes prefetch;
    for (const sound_definition& definition : demo_sounds().definitions) {
        if (definition.type != 0)
            continue;
        // The first failed write ends the run: files already written stay, and "sounds.pf" is not
        // written.
        if (!write_file(sound_file_path(root, definition.name), sound_file_bytes(demo_sound_wave(definition.name))))
            return false;
        if (definition.name.rfind(demo_rifle_shot_sound, 0) == 0) {
            // Names are listed as defined, backslashes included, each ended by a newline.
            prefetch.insert(prefetch.end(), definition.name.begin(), definition.name.end());
            prefetch.push_back('\n');
        }
    }
    return write_file(root / "content" / "sounds" / "sounds.pf", prefetch);
}

} // namespace vfx
