/* The engine's C interface: a show opened from a scene and drawn frame by frame into the caller's pixels.
 *
 * A show is one scene played on its own canvas with its own glyph strip, letter metrics and random
 * source: several shows in one process draw exactly as each would alone. No call keeps a pointer the
 * caller passed in once it has returned.
 *
 * Threads: the calls that take no show (kelvra_version, kelvra_options_init, the openings and
 * kelvra_last_error) may be made from any thread at any time. The calls on a show may be made from any
 * thread, but from one at a time for that show: different shows on different threads run at once,
 * without locks; one show used from two threads at once needs the caller's lock. kelvra_last_error is
 * kept per thread: it is the message of the last failing call made on the calling thread.
 *
 * Every call that can fail returns a status: 0 (KELVRA_OK), or KELVRA_BAD_ARGUMENT for arguments it
 * cannot take, KELVRA_FAILED when the work failed; the openings return NULL instead. kelvra_last_error()
 * then says why, in the form the programs print ("kelvra: error: ...", or a scene's "FILE:LINE:COL: ...").
 *
 *     kelvra_show* show = kelvra_show_open_file("scene.toml", NULL);
 *     if (!show) { fprintf(stderr, "%s\n", kelvra_last_error()); return 2; }
 *     int w = kelvra_show_width(show), h = kelvra_show_height(show);
 *     uint8_t* rgba = malloc((size_t)w * h * 4);
 *     for (int64_t n = kelvra_show_length(show); n > 0; --n) kelvra_show_frame(show, rgba, w, h, w * 4);
 *     kelvra_show_free(show);
 *     free(rgba);
 */
#ifndef KELVRA_KELVRA_H
#define KELVRA_KELVRA_H

#include <stddef.h> /* size_t of the options' size */
#include <stdint.h> /* the pixel bytes, the seed and frame numbers */

/** The version of these headers: the library's is kelvra_version(). The major version is the shared
 *  object's: libkelvra.so.MAJOR. */
#define KELVRA_VERSION_MAJOR 1
#define KELVRA_VERSION_MINOR 0
#define KELVRA_VERSION_PATCH 0

/** The library's exported entry points; everything else in it stays hidden. */
#ifndef KELVRA_API
#define KELVRA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** What the calls return; kelvra_last_error() says why a call failed. */
enum {
    KELVRA_OK = 0,
    KELVRA_FAILED = -1,      /**< the work failed: a scene or font that cannot be read, memory */
    KELVRA_BAD_ARGUMENT = -2 /**< a null handle or buffer, a size other than the canvas's, an unknown effect,
                                  a text the scene reader would refuse */
};

/** The flags of kelvra_show_draw. */
enum {
    /** The bytes B, G, R, A (SDL's ARGB8888 and Qt's ARGB32 on little-endian machines) in place of R, G,
     *  B, A (OpenGL's GL_RGBA, SDL's ABGR8888). */
    KELVRA_FRAME_BGRA = 1,
    /** Only the pixels that changed since the frame before are written: the buffer must still hold the
     *  frame this show drew before, in the same byte order, or kelvra_show_repaint must be called first.
     *  The first frame after an opening, kelvra_show_start, kelvra_show_seek or kelvra_show_set_rate is
     *  written whole. */
    KELVRA_FRAME_CHANGED_ONLY = 2
};

/** One show: a scene, its font, its canvas, the lines running and the frame reached. */
typedef struct kelvra_show kelvra_show;

/** The library's version, "MAJOR.MINOR.PATCH". Any thread. */
KELVRA_API const char* kelvra_version(void);

/**
 * What kelvra_show_open opens. Fill it with kelvra_options_init, then set what you need: the struct may
 * gain fields at the end in later versions, and `size` tells the library which are there.
 */
typedef struct kelvra_options {
    size_t size;            /**< sizeof(kelvra_options), set by kelvra_options_init */
    const char* scene_path; /**< a scene file (TOML); NULL: scene_text, or with neither the built-in show */
    const char* scene_text; /**< a scene held in memory as TOML text, read as if from a file in base_dir */
    const char* base_dir;   /**< the folder scene_text is read as if from (its font is found from there);
                                 NULL: the working directory. Its messages name "<text>" there. */
    /** The font to draw with instead of the scene's own, as the programs' --font takes it: a glyph strip
     *  ("Font.bmp"), a TrueType/OpenType file (a name ending in .ttf, .otf, .ttc or .otc) or an installed
     *  family found through fontconfig ("DejaVu Sans Mono"; a name with no '/' or '.' that is no file).
     *  NULL: the scene's own; a scene that names none, and the built-in show, use the shipped Font.bmp
     *  (see libkelvra(3) for where it is looked for). */
    const char* font;
    int font_size;      /**< a font file's or family's letters' height in pixels, 8 to 512; 0 for 32 */
    const char* colors; /**< a font file's or family's colours: "#rrggbb", or "#rrggbb,#rrggbb" for a
                             gradient from top to bottom (not black); NULL for the shipped strip's */
    uint32_t seed;      /**< the random effects' seed; 1251 (kelvra-render's default) after init */
    double rate;        /**< the frame rate `at` and durations are counted at, above 0 up to 1000; 60 */
} kelvra_options;

/** Sets options->size and every field to its default. Any thread. */
KELVRA_API void kelvra_options_init(kelvra_options* options);

/**
 * Opens a show as kelvra-render plays it: each line with a time is added before its frame, and a first
 * line without one at once (for the built-in show, its first line, as the demo's "Создать" adds it; the
 * others come by kelvra_show_add_line). A size other than 0 or colours need a font that is a font file or
 * a family, as the programs refuse --font-size without --font.
 * @return the show, or NULL with kelvra_last_error() holding the message the programs print (for a family
 *         that is not installed, the nearest installed ones). Any thread.
 */
KELVRA_API kelvra_show* kelvra_show_open(const kelvra_options* options);

/** kelvra_show_open of the scene file scene_path with font; NULL font for the scene's own. */
KELVRA_API kelvra_show* kelvra_show_open_file(const char* scene_path, const char* font);
/** kelvra_show_open of a scene file with a font's size and colours. */
KELVRA_API kelvra_show* kelvra_show_open_file_font(const char* scene_path, const char* font, int font_size,
                                                   const char* colors);
/** kelvra_show_open of a scene held as TOML text, read as if from a file in base_dir. */
KELVRA_API kelvra_show* kelvra_show_open_text(const char* toml, const char* base_dir, const char* font);
/** kelvra_show_open of a scene held as text, with a font's size and colours. */
KELVRA_API kelvra_show* kelvra_show_open_text_font(const char* toml, const char* base_dir, const char* font,
                                                   int font_size, const char* colors);
/** kelvra_show_open of the built-in seven-line show. */
KELVRA_API kelvra_show* kelvra_show_open_builtin(const char* font);
/** kelvra_show_open of the built-in show with a font's size and colours. */
KELVRA_API kelvra_show* kelvra_show_open_builtin_font(const char* font, int font_size, const char* colors);

/** The canvas's width and height in pixels, the only size a frame is drawn at; negative for a null show.
 *  Threads: any, one call at a time per show. */
KELVRA_API int kelvra_show_width(const kelvra_show* show);
KELVRA_API int kelvra_show_height(const kelvra_show* show);
/** 1 for a scene whose background is "transparent" (see kelvra_show_frame), 0 for one that is not.
 *  Threads: any, one call at a time per show. */
KELVRA_API int kelvra_show_transparent(const kelvra_show* show);

/** Seeds the random effects' picks from now on, and from each start: a show seeded before its first frame
 *  draws the frames kelvra-render draws with --seed.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_seed(kelvra_show* show, uint32_t seed);

/**
 * Counts the scene's timed lines (`at`) and durations at hz frames a second (above 0, up to 1000; a new
 * show counts at 60), as kelvra-render's --rate, and starts the show again (see kelvra_show_start).
 * Refused with KELVRA_BAD_ARGUMENT, the show unchanged, for another hz.
 * Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_set_rate(kelvra_show* show, double hz);

/** Starts the show again at frame 0 as it was opened: the lines running go, the random picks are seeded
 *  afresh with the show's seed, and a first line without a time is added.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_start(kelvra_show* show);

/**
 * Draws the next frame into rgba, whole: width × height pixels, rows stride bytes apart, each pixel the
 * bytes R, G, B, A, with A 255. A scene whose background is "transparent" is drawn as kelvra-render draws
 * its transparent frames: A is how much of the pixel the letters cover (255 opaque, 0 nothing drawn) and
 * R, G, B are their colour, straight (not multiplied by A; 0, 0, 0 where A is 0). It is played twice, over
 * black and over white, each changed pixel solved from the two: a frame costs about four times an opaque
 * one. Same as kelvra_show_draw with flags 0.
 * @return 0, or KELVRA_BAD_ARGUMENT: width and height must be the canvas's and stride at least width × 4.
 * Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_frame(kelvra_show* show, uint8_t* rgba, int width, int height, int stride);

/** kelvra_show_frame with flags: KELVRA_FRAME_BGRA for the bytes B, G, R, A, KELVRA_FRAME_CHANGED_ONLY to
 *  write only the pixels that changed into a buffer that holds the frame before. Other bits are refused.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_draw(kelvra_show* show, uint8_t* pixels, int width, int height, int stride,
                                unsigned flags);

/** Has the next frame written whole even with KELVRA_FRAME_CHANGED_ONLY, for a buffer that no longer holds
 *  the frame drawn into it (one the caller drew over, or a texture whose locked pixels keep no content).
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_repaint(kelvra_show* show);

/** The rectangle around the pixels the last frame drawn changed: box[0] to box[3] are its left, top, right
 *  and bottom, right and bottom exclusive; right is left when nothing changed. The whole canvas for the
 *  first frame after an opening, kelvra_show_start, kelvra_show_seek, kelvra_show_set_rate or
 *  kelvra_show_repaint. For a caller that updates a texture or a page's canvas in part (SDL_UpdateTexture's
 *  rectangle, putImageData's dirty rectangle).
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_changed(const kelvra_show* show, int32_t box[4]);

/** The canvas after the last frame drawn: width × height pixels, row after row, each 0x00RRGGBB, or for a
 *  transparent show 0xAARRGGBB (A the coverage, the colour straight). Valid until the next call that draws
 *  on the show or frees it; NULL for a null show.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API const uint32_t* kelvra_show_canvas(const kelvra_show* show);

/**
 * Plays to frame `frame` as playing from the start draws it (frame 0 is before the first; the next
 * kelvra_show_frame draws frame + 1, and kelvra_show_canvas holds frame `frame`). A frame ahead is played
 * on from here, lines added by hand included; one behind is played from a new start, without them. Each
 * frame passed costs what drawing it costs.
 * @return 0, KELVRA_BAD_ARGUMENT for a negative frame, KELVRA_FAILED when a frame fails to draw.
 * Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_seek(kelvra_show* show, int64_t frame);

/** The frames drawn since the show started: 0 before the first, then the number of the last frame drawn;
 *  negative for a null show.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int64_t kelvra_show_position(const kelvra_show* show);

/**
 * The show's length: the frames kelvra-render writes for the scene by default (with this show's seed and
 * rate): the scene's `length` when it gives one, else until every timed line has started and every line
 * has ended or is held for ever, and a second more. Counted once by playing the
 * scene on the side (the show itself is not moved), then kept. Lines added by hand do not count.
 * @return the length, or KELVRA_FAILED for a show that does not end within a day after its last line
 *         starts, KELVRA_BAD_ARGUMENT for a null show.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int64_t kelvra_show_length(kelvra_show* show);

/** 1 once the show has played its scene's `length`, or for a scene without one once every timed line has
 *  started and none is running any more, else 0; negative for a null show. A line held for ever (hold =
 *  inf) keeps a show without a length from ending: kelvra_show_length is how many frames to play.
 *  Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_ended(const kelvra_show* show);

/**
 * Starts a line by hand, as the window's buttons do: from the next frame on it runs beside the scene's.
 * @param utf8_text the text in UTF-8, read as the scene reader reads a line's text and drawn in the show's
 *        font: not empty, no control characters, at most as many letters as a line's surface may take
 *        (32,768 of the shipped strip's); with a font file or family, characters new to the show take
 *        cells of their own while its 222 have room.
 * @param effect an effect's name as scene files give it ("typewriter", "drop in", ...).
 * @param then_effect the effect that takes over when the first ends, or NULL or "" for none.
 * @return 0, or KELVRA_BAD_ARGUMENT with the reader's words, nothing started.
 * Threads: any, one call at a time per show.
 */
KELVRA_API int kelvra_show_add_line(kelvra_show* show, int x, int y, const char* utf8_text, const char* effect,
                                    const char* then_effect);

/** Ends every line running; the scene's timed lines still to come will start when due.
 *  Threads: any, one call at a time per show. */
KELVRA_API int kelvra_show_clear(kelvra_show* show);

/** Frees the show; NULL does nothing. Threads: any, one call at a time per show. */
KELVRA_API void kelvra_show_free(kelvra_show* show);

/** The message of the last failure on this thread ("" before any); valid until the next failing call on
 *  this thread. Any thread. */
KELVRA_API const char* kelvra_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* KELVRA_KELVRA_H */
