/* The engine's C interface: a show opened from a scene and drawn frame by frame into the caller's pixels.
 *
 * A show is one scene played on its own canvas with its own glyph strip, letter metrics and random
 * source: several shows in one process draw exactly as each would alone. No call keeps a pointer the
 * caller passed in once it has returned. A show is used by one thread at a time; kelvra_last_error is
 * kept per thread.
 *
 *     kelvra_show* show = kelvra_show_open_file("scene.toml", NULL);
 *     if (!show) { fprintf(stderr, "%s\n", kelvra_last_error()); return 2; }
 *     int w = kelvra_show_width(show), h = kelvra_show_height(show);
 *     uint8_t* rgba = malloc((size_t)w * h * 4);
 *     while (!kelvra_show_ended(show)) kelvra_show_frame(show, rgba, w, h, w * 4);
 *     kelvra_show_free(show);
 */
#ifndef KELVRA_KELVRA_H
#define KELVRA_KELVRA_H

#include <stdint.h> /* the pixel bytes and the seed */

/** The library's exported entry points; everything else in it stays hidden. */
#ifndef KELVRA_API
#define KELVRA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** What the calls that return an int give on failure; kelvra_last_error() then says why. */
enum {
    KELVRA_FAILED = -1,      /**< the work failed: a scene or font that cannot be read, memory */
    KELVRA_BAD_ARGUMENT = -2 /**< a null handle or buffer, a size other than the canvas's, an unknown effect */
};

/** One show: a scene, its font, its canvas, the lines running and the frame reached. */
typedef struct kelvra_show kelvra_show;

/**
 * Opens the scene file scene_path and starts its show as kelvra-render plays it: each line with a time is
 * added before its frame (counted at 60 frames a second), and a first line without one at once.
 * @param font the font to draw with instead of the scene's own, as the programs' --font takes it: a glyph
 *        strip ("Font.bmp"), a TrueType/OpenType file ("MyFont.otf"; a name ending in .ttf, .otf, .ttc or
 *        .otc) or an installed family found through fontconfig ("DejaVu Sans Mono"; a name with no '/' or
 *        '.' that is no file). NULL for the scene's own (a relative name in the scene is relative to the
 *        scene file's folder). A font file or family is drawn 32 pixels high in the shipped strip's
 *        colours; kelvra_show_open_file_font gives another size and colours.
 * @return the show, or NULL with kelvra_last_error() holding the message the programs print (for a family
 *         that is not installed, the nearest installed ones).
 */
KELVRA_API kelvra_show* kelvra_show_open_file(const char* scene_path, const char* font);

/**
 * Opens the scene file scene_path as kelvra_show_open_file does, with a font file or family drawn at
 * font_size and in colors, as the programs' --font, --font-size and --color take them.
 * @param font as for kelvra_show_open_file.
 * @param font_size the letters' height in pixels, 8 to 512, or 0 for 32.
 * @param colors "#rrggbb", or "#rrggbb,#rrggbb" for a gradient from top to bottom (not black, the
 *        transparent colour); NULL or "" for the shipped strip's gradient.
 * A size other than 0 or colours need a font that is a font file or a family: a glyph strip's pixels carry
 * their own, and font NULL is refused with them too, as the programs refuse --font-size without --font.
 */
KELVRA_API kelvra_show* kelvra_show_open_file_font(const char* scene_path, const char* font, int font_size,
                                                   const char* colors);

/**
 * Opens a scene held in memory as TOML text, as if read from a file in the folder base_dir (NULL: the
 * working directory), which the scene's font is found from; its messages name "<text>" in that folder.
 * @param font as for kelvra_show_open_file.
 */
KELVRA_API kelvra_show* kelvra_show_open_text(const char* toml, const char* base_dir, const char* font);

/** kelvra_show_open_text with a font's size and colours, as kelvra_show_open_file_font takes them. */
KELVRA_API kelvra_show* kelvra_show_open_text_font(const char* toml, const char* base_dir, const char* font,
                                                   int font_size, const char* colors);

/** Opens the built-in seven-line show with its first line started, as the demo's "Создать" starts it (the
 *  others come by kelvra_show_add_line); font as for kelvra_show_open_file, NULL for "Font.bmp" in the
 *  working directory. */
KELVRA_API kelvra_show* kelvra_show_open_builtin(const char* font);

/** kelvra_show_open_builtin with a font's size and colours, as kelvra_show_open_file_font takes them. */
KELVRA_API kelvra_show* kelvra_show_open_builtin_font(const char* font, int font_size, const char* colors);

/** The canvas's width and height in pixels: the only size kelvra_show_frame draws at. */
KELVRA_API int kelvra_show_width(const kelvra_show* show);
KELVRA_API int kelvra_show_height(const kelvra_show* show);

/** Seeds the random effects' picks from now on (a new show is seeded with 1251, as the exporter is): a
 *  show seeded before its first frame draws the frames kelvra-render draws with --seed. */
KELVRA_API void kelvra_show_seed(kelvra_show* show, uint32_t seed);

/**
 * Draws the next frame into rgba: width × height pixels, rows stride bytes apart, each pixel the bytes R,
 * G, B, A, with A 255. A scene whose background is "transparent" is drawn as kelvra-render draws its
 * transparent frames: A is how much of the pixel the letters cover (255 opaque, 0 nothing drawn) and R, G,
 * B are their colour, straight (not multiplied by A; 0, 0, 0 where A is 0). It is played twice, over black
 * and over white, each changed pixel solved from the two: a frame costs about four times an opaque one.
 * Given the same buffer (pointer and stride) as the frame before, only the pixels that changed since are
 * written, as the exporter copies them: the buffer must still hold that frame, or kelvra_show_repaint
 * must be called first. Any other buffer is written whole.
 * @return 0, or a negative number: width and height must be the canvas's and stride at least width × 4.
 */
KELVRA_API int kelvra_show_frame(kelvra_show* show, uint8_t* rgba, int width, int height, int stride);

/** Has the next frame written whole, for a buffer that no longer holds the frame drawn into it (one the
 *  caller drew over, or a texture whose locked pixels do not keep their content). */
KELVRA_API void kelvra_show_repaint(kelvra_show* show);

/** 1 once every timed line of the scene has started and none is running any more, else 0; negative for
 *  a null show. */
KELVRA_API int kelvra_show_ended(const kelvra_show* show);

/**
 * Starts a line by hand, as the window's buttons do: from the next frame on it runs beside the scene's.
 * @param utf8_text the text in UTF-8, converted as the scene reader converts it.
 * @param effect an effect's name as scene files give it ("typewriter", "drop in", ...).
 * @param then_effect the effect that takes over when the first ends, or NULL or "" for none.
 * @return 0, or a negative number and nothing started.
 */
KELVRA_API int kelvra_show_add_line(kelvra_show* show, int x, int y, const char* utf8_text, const char* effect,
                                    const char* then_effect);

/** Ends every line running; the scene's timed lines still to come will start when due. */
KELVRA_API void kelvra_show_clear(kelvra_show* show);

/** Frees the show; NULL does nothing. */
KELVRA_API void kelvra_show_free(kelvra_show* show);

/** The message of the last failure in this thread ("" before any); valid until the next failing call. */
KELVRA_API const char* kelvra_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* KELVRA_KELVRA_H */
