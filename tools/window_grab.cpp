// Reads a window of the X display back and says whether it shows a
// picture: window_grab <window id> <png>. The window's pixels (XGetImage)
// are written as the PNG and judged in three bands: the whole window, its
// top quarter (the sky of the demo level's view) and its bottom quarter
// (the floor). A band shows something when more than half of its pixels
// are brighter than near-black; the program fails unless all three do.
// The window id is decimal or 0x-hexadecimal, as xdotool prints it. It
// also prints the mean brightness (0..255) of the window's centre, where
// the crosshair is drawn, of its lower right, where the held weapon is, of
// the floor at its lower left, beside the left hand, of the strip at its
// right where the HUD's pop-ups show, of the part right of and below the
// centre where the held map's page is, of the lower middle, where a view
// model rising from below the view (the gas mask put on) passes, of the
// whole window and of its four corners together (where a worn gas mask's
// rim and fog lie first),
// one line each ("window_grab: mean centre 41.2"), and the share of
// near-white pixels round the centre ("window_grab: white centre 3.1%"),
// so that a check can compare two grabs, and the pixels of the demo main
// menu's title colour in the title's box ("window_grab: menu title 812
// pixels").
//
// window_grab --watch <seconds> <window id> <png> reads the window for
// 0.6 s as the reference (each pixel at its brightest), says so ("window_grab: reference taken"), then reads it
// again and again for that many seconds and writes the read that lit the
// most pixels: a pixel is lit when its red, green and blue rose by at least
// 60 in all and its red rose by 10 more than its blue (the warm light of a
// muzzle flash or a tracer; white crosshair lines that open and the cold
// sky do not count), over the floor and walls before the shooter and the
// view model (the HUD's hints and pop-ups left out). It prints the
// count ("window_grab: lit 5120 pixels") and the reads it made. A flash
// lives a frame or two, so a single read at a few frames a second would
// miss it; the reads come 40 ms apart. It also says how bright the band of
// sky and far wall above the centre read at most, against the reference
// ("window_grab: top band at most 130.2 (calm 126.7)"): nothing the fire
// lights stands there, so a read that brightens it has the whole frame
// washed over; that read is written beside the picture, "_brightest"
// before its ".png".
//
// window_grab --watch-until <stop file> <window id> <png> watches the same
// way until the stop file exists (at most 600 s), for a watch that ends on
// what the program has shown (its log or trace) rather than after a time.
//
// window_grab --most-red-until <stop file> <window id> <png> reads the
// window again and again until the stop file exists (at most 600 s) and
// writes the read with the most red pixels (red above green and blue by
// more than 60: the wrist timer's digits while the mask's filter is
// spent) over the watch's face at the raised wrist (the window's lower
// right, below the demo level's red crates), printing that count and the
// fewest ("window_grab: face red most 140", "window_grab: face red fewest
// 0"): under a minute of filter time the digits blink every half second,
// so a single read may come between two lit phases.
// scripts/window_check.sh runs it under Xvfb on the program's window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/png_writer.h"
#include "menu/menu_files_writer.h"

namespace {

// The share of near-black pixels above which a band counts as black.
constexpr double black_share_limit = 0.5;
constexpr u32 black_level = 16;

// An X error (a window id no window has) is noted here rather than ending
// the program in Xlib's default handler.
bool s_x_error = false;

int note_x_error(Display*, XErrorEvent*)
{
    s_x_error = true;
    return 0;
}

struct picture {
    u32 width = 0, height = 0;
    std::vector<u8> rgb;
};

// The bit shift of a channel mask's lowest bit, and its width.
u32 shift_of(unsigned long mask)
{
    u32 shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

u8 channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    const unsigned long top = mask >> shift_of(mask);
    return u8(((pixel & mask) >> shift_of(mask)) * 255 / top);
}

bool read_window(Display* display, Window window, picture& out)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || s_x_error || attributes.width <= 0 ||
        attributes.height <= 0) {
        std::printf("window_grab: there is no window 0x%lx with a size on the display\n", window);
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, u32(attributes.width), u32(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image || s_x_error) {
        if (image)
            XDestroyImage(image);
        std::printf("window_grab: window 0x%lx cannot be read back\n", window);
        return false;
    }
    out.width = u32(attributes.width);
    out.height = u32(attributes.height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    for (u32 y = 0; y < out.height; ++y)
        for (u32 x = 0; x < out.width; ++x) {
            const unsigned long pixel = XGetPixel(image, int(x), int(y));
            u8* at = &out.rgb[(size_t(y) * out.width + x) * 3];
            at[0] = channel(pixel, image->red_mask);
            at[1] = channel(pixel, image->green_mask);
            at[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

// The share of near-black pixels in rows [top, bottom).
double black_share(const picture& p, u32 top, u32 bottom)
{
    size_t black = 0, all = 0;
    for (u32 y = top; y < bottom; ++y)
        for (u32 x = 0; x < p.width; ++x, ++all) {
            const u8* at = &p.rgb[(size_t(y) * p.width + x) * 3];
            black += at[0] <= black_level && at[1] <= black_level && at[2] <= black_level;
        }
    return all ? double(black) / double(all) : 1.0;
}

bool band_shows(const picture& p, const char* name, u32 top, u32 bottom)
{
    const double share = black_share(p, top, bottom);
    const bool shows = share <= black_share_limit;
    std::printf("window_grab: %s: %.0f%% of the pixels near black (%s)\n", name, share * 100,
                shows ? "shows the picture" : "black");
    return shows;
}

// The mean of the three channels over the rectangle of fractions
// [x0, x1) x [y0, y1) of the picture.
double mean_brightness(const picture& p, double x0, double y0, double x1, double y1)
{
    const u32 left = u32(x0 * p.width), right = u32(x1 * p.width);
    const u32 top = u32(y0 * p.height), bottom = u32(y1 * p.height);
    double sum = 0;
    size_t all = 0;
    for (u32 y = top; y < bottom; ++y)
        for (u32 x = left; x < right; ++x, ++all) {
            const u8* at = &p.rgb[(size_t(y) * p.width + x) * 3];
            sum += (double(at[0]) + at[1] + at[2]) / 3;
        }
    return all ? sum / double(all) : 0;
}

// The mean of the four corners' means, each 6 % of the width by 8 % of the
// height.
double corners_brightness(const picture& p)
{
    return (mean_brightness(p, 0, 0, 0.06, 0.08) + mean_brightness(p, 0.94, 0, 1, 0.08) +
            mean_brightness(p, 0, 0.92, 0.06, 1) + mean_brightness(p, 0.94, 0.92, 1, 1)) /
           4;
}

// The share of near-white pixels round the centre, in per cent.
double white_centre(const picture& p)
{
    size_t white = 0, all = 0;
    for (u32 y = u32(0.46 * p.height); y < u32(0.54 * p.height); ++y)
        for (u32 x = u32(0.46 * p.width); x < u32(0.54 * p.width); ++x, ++all) {
            const u8* at = &p.rgb[(size_t(y) * p.width + x) * 3];
            white += at[0] >= 200 && at[1] >= 200 && at[2] >= 200;
        }
    return all ? 100.0 * double(white) / double(all) : 0;
}

// A lit pixel: its channels rose by lit_rise in all, its red more than its
// blue by lit_warmth.
constexpr int lit_rise = 60;
constexpr int lit_warmth = 10;
// Where the lit pixels are counted, as shares of the width and height: the
// floor and the walls before the shooter and the view model, without the
// HUD's hints (top left) and pop-ups (right).
constexpr double lit_left = 0.02, lit_right = 0.70, lit_top = 0.30, lit_bottom = 0.98;
constexpr std::chrono::milliseconds read_pause{40};
constexpr std::chrono::milliseconds calm_time{600};

u32 lit_pixels(const picture& reference, const picture& p)
{
    if (reference.width != p.width || reference.height != p.height)
        return 0;
    u32 lit = 0;
    const u32 left = u32(lit_left * p.width), right = u32(lit_right * p.width);
    const u32 top = u32(lit_top * p.height), bottom = u32(lit_bottom * p.height);
    for (u32 y = top; y < bottom; ++y)
        for (u32 x = left; x < right; ++x) {
            const size_t i = (size_t(y) * p.width + x) * 3;
            const int r = int(p.rgb[i]) - reference.rgb[i], g = int(p.rgb[i + 1]) - reference.rgb[i + 1];
            const int b = int(p.rgb[i + 2]) - reference.rgb[i + 2];
            lit += r + g + b >= lit_rise && r >= b + lit_warmth ? 1 : 0;
        }
    return lit;
}

bool write_picture(const picture& p, const char* path)
{
    std::string error;
    if (!vfx::write_png_rgb(path, p.width, p.height, p.rgb, error)) {
        std::printf("window_grab: cannot write '%s': %s\n", path, error.c_str());
        return false;
    }
    std::printf("window_grab: wrote the %ux%u window to '%s'\n", p.width, p.height, path);
    return true;
}

// The sky and the far wall above the view's centre, away from the HUD's
// hints (top left): a muzzle flash lights what stands near the shooter,
// never these.
constexpr double top_band[4] = {0.35, 0.02, 0.98, 0.28};

// "<path>" with `suffix` put before its ".png".
std::string beside(const char* path, const char* suffix)
{
    std::string out = path;
    if (out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0)
        out.resize(out.size() - 4);
    return out + suffix + ".png";
}

// When a watch ends: after its seconds, or once its stop file exists.
struct watch_end {
    std::chrono::steady_clock::time_point deadline;
    std::string stop_file;

    bool reached() const
    {
        return std::chrono::steady_clock::now() >= deadline ||
               (!stop_file.empty() && std::ifstream(stop_file).good());
    }
};

constexpr double most_watch_seconds = 600;

watch_end after_seconds(double seconds)
{
    return {std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                   std::chrono::duration<double>(seconds)),
            {}};
}

// The watch (see the essay): the read that lit the most pixels goes to
// `path`. `end` is read once the reference is taken.
int watch(Display* display, Window window, const watch_end& end, const char* path)
{
    // The reference is the brightest each pixel was over half a second of
    // calm reads: a read that catches the window mid-draw is darker and
    // would make every later read look lit.
    picture reference, read, best, brightest;
    if (!read_window(display, window, reference))
        return 1;
    const auto calm_end = std::chrono::steady_clock::now() + calm_time;
    while (std::chrono::steady_clock::now() < calm_end && read_window(display, window, read)) {
        std::this_thread::sleep_for(read_pause);
        if (read.rgb.size() == reference.rgb.size())
            for (size_t i = 0; i < read.rgb.size(); ++i)
                reference.rgb[i] = std::max(reference.rgb[i], read.rgb[i]);
    }
    std::printf("window_grab: reference taken\n");
    std::fflush(stdout);
    best = reference;
    brightest = reference;
    const double calm_top = mean_brightness(reference, top_band[0], top_band[1], top_band[2], top_band[3]);
    double top_most = calm_top;
    u32 most = 0, reads = 0;
    while (!end.reached() && read_window(display, window, read)) {
        // A pause between reads leaves the display and the processors to
        // the program; a frame still gets several reads.
        std::this_thread::sleep_for(read_pause);
        ++reads;
        const u32 lit = lit_pixels(reference, read);
        if (lit > most || reads == 1) {
            most = lit;
            best = read;
        }
        const double top = mean_brightness(read, top_band[0], top_band[1], top_band[2], top_band[3]);
        if (top > top_most) {
            top_most = top;
            brightest = read;
        }
    }
    std::printf("window_grab: lit %u pixels (the most of %u reads)\n", most, reads);
    std::printf("window_grab: top band at most %.1f (calm %.1f)\n", top_most, calm_top);
    const std::string brightest_path = beside(path, "_brightest");
    return write_picture(best, path) && write_picture(brightest, brightest_path.c_str()) ? 0 : 1;
}

// The wrist timer's face with the arms raised, as shares of the width and
// height (x0, y0, x1, y1): the face's case stands about x 0.85..0.96,
// y 0.75..0.86, its digits' row y 0.79..0.83; the hand's red-brown skin
// ends left of it and the crates' red above it.
constexpr double face_box[4] = {0.85, 0.74, 0.99, 0.88};

// The pixels over the face whose red stands above green and blue by more
// than 60.
u32 face_red_pixels(const picture& p)
{
    u32 count = 0;
    for (u32 y = u32(face_box[1] * p.height); y < u32(face_box[3] * p.height); ++y)
        for (u32 x = u32(face_box[0] * p.width); x < u32(face_box[2] * p.width); ++x) {
            const u8* at = &p.rgb[(size_t(y) * p.width + x) * 3];
            count += at[0] > at[1] + 60 && at[0] > at[2] + 60;
        }
    return count;
}

// The reads until `end`: the one with the most red pixels on the face goes
// to `path`.
int most_red(Display* display, Window window, const watch_end& end, const char* path)
{
    picture read, best;
    u32 most = 0, fewest = 0, reads = 0;
    while (!end.reached() && read_window(display, window, read)) {
        const u32 red = face_red_pixels(read);
        if (reads == 0 || red > most) {
            most = red;
            best = read;
        }
        fewest = reads == 0 ? red : std::min(fewest, red);
        ++reads;
        std::this_thread::sleep_for(read_pause);
    }
    if (reads == 0)
        return 1;
    std::printf("window_grab: face red most %u\nwindow_grab: face red fewest %u\nwindow_grab: face red reads %u\n",
                most, fewest, reads);
    return write_picture(best, path) ? 0 : 1;
}

// The pixels within 24 of the demo title's colour in each channel, over
// the title's box (design x 312..712, y 150..230 of 1024 x 768).
u32 title_pixels(const picture& p)
{
    const u32 want = vfx::demo_title_color;
    const int r = int(want >> 16 & 0xFF), g = int(want >> 8 & 0xFF), b = int(want & 0xFF);
    u32 count = 0;
    for (u32 y = p.height * 150 / 768; y < p.height * 230 / 768; ++y)
        for (u32 x = p.width * 312 / 1024; x < p.width * 712 / 1024; ++x) {
            const u8* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            count += std::abs(c[0] - r) < 24 && std::abs(c[1] - g) < 24 && std::abs(c[2] - b) < 24;
        }
    return count;
}

Display* open_display()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        std::printf("window_grab: no X display (DISPLAY is '%s')\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    else
        XSetErrorHandler(note_x_error);
    return display;
}

bool window_id(const char* text, unsigned long& id)
{
    char* end = nullptr;
    id = std::strtoul(text, &end, 0);
    if (!end || *end || id == 0) {
        std::printf("window_grab: '%s' is no window id\n", text);
        return false;
    }
    return true;
}

using reader = int (*)(Display*, Window, const watch_end&, const char*);

int watch_window(const char* id_text, const watch_end& end, const char* path, reader read = watch)
{
    unsigned long id = 0;
    if (!window_id(id_text, id))
        return 2;
    Display* display = open_display();
    if (!display)
        return 1;
    const int status = read(display, Window(id), end, path);
    XCloseDisplay(display);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long id = 0;
    if (argc == 5 && std::string(argv[1]) == "--watch") {
        char* end = nullptr;
        const double seconds = std::strtod(argv[2], &end);
        if (!end || *end || !(seconds > 0) || seconds > 600) {
            std::printf("window_grab: '%s' is no number of seconds (above 0, at most 600)\n", argv[2]);
            return 2;
        }
        return watch_window(argv[3], after_seconds(seconds), argv[4]);
    }
    if (argc == 5 && (std::string(argv[1]) == "--watch-until" || std::string(argv[1]) == "--most-red-until")) {
        watch_end end = after_seconds(most_watch_seconds);
        end.stop_file = argv[2];
        return watch_window(argv[3], end, argv[4], std::string(argv[1]) == "--watch-until" ? watch : most_red);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_grab <window id> <png>\n       window_grab --watch <seconds> <window id> <png>\n"
                             "       window_grab --watch-until <stop file> <window id> <png>\n"
                             "       window_grab --most-red-until <stop file> <window id> <png>\n");
        return 2;
    }
    if (!window_id(argv[1], id))
        return 2;
    Display* display = open_display();
    if (!display)
        return 1;
    picture shown;
    const bool read = read_window(display, Window(id), shown);
    XCloseDisplay(display);
    if (!read || !write_picture(shown, argv[2]))
        return 1;
    std::printf("window_grab: mean centre %.1f\n", mean_brightness(shown, 0.45, 0.45, 0.55, 0.55));
    std::printf("window_grab: mean lower_right %.1f\n", mean_brightness(shown, 0.65, 0.75, 0.95, 1.0));
    std::printf("window_grab: mean lower_left %.1f\n", mean_brightness(shown, 0.2, 0.86, 0.45, 0.98));
    std::printf("window_grab: mean popups %.1f\n", mean_brightness(shown, 0.72, 0.49, 0.99, 0.58));
    std::printf("window_grab: mean whole %.1f\n", mean_brightness(shown, 0, 0, 1, 1));
    std::printf("window_grab: mean corners %.1f\n", corners_brightness(shown));
    std::printf("window_grab: mean page %.1f\n", mean_brightness(shown, 0.53, 0.56, 0.7, 0.78));
    std::printf("window_grab: mean lower_middle %.1f\n", mean_brightness(shown, 0.35, 0.75, 0.65, 0.95));
    std::printf("window_grab: white centre %.1f%%\n", white_centre(shown));
    std::printf("window_grab: menu title %u pixels\n", title_pixels(shown));
    const u32 quarter = shown.height / 4;
    const bool whole = band_shows(shown, "the window", 0, shown.height);
    const bool top = band_shows(shown, "its top quarter", 0, quarter);
    const bool bottom = band_shows(shown, "its bottom quarter", shown.height - quarter, shown.height);
    return whole && top && bottom ? 0 : 1;
}
