// The web module's own interface, appended to the engine's WebAssembly loader: loadKelvra() and the shows
// it opens, over libkelvra's C interface. The files a show reads (the scene, its glyph strip, its fonts)
// are written into the module's in-memory file system, in a folder of the show's own, until it is freed.

const isNode = typeof process === 'object' && typeof process.versions === 'object' && !!process.versions.node;

// The compiled engine: a file read from disk in node, fetched in a browser (compiled as it arrives).
async function compileKelvra(source) {
    if (source instanceof WebAssembly.Module) return source;
    if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return WebAssembly.compile(source);
    const url = new URL(String(source), import.meta.url);
    if (url.protocol === 'file:') {
        if (!isNode) throw new Error(`kelvra: cannot read ${url.href} outside node`);
        const { readFile } = await import('node:fs/promises');
        return WebAssembly.compile(await readFile(url));
    }
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`kelvra: cannot load ${url.href}: ${response.status} ${response.statusText}`);
    // A server that does not send application/wasm still works, compiled once the bytes are in.
    if (typeof WebAssembly.compileStreaming === 'function' &&
        (response.headers.get('content-type') || '').startsWith('application/wasm'))
        return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
}

// Bytes from what a caller may hold them in.
function bytesOf(value, what) {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    throw new TypeError(`kelvra: ${what} must be an ArrayBuffer or a Uint8Array`);
}

// A file name the scene may use: one name, no folder.
function plainName(name, what) {
    const text = String(name);
    if (text === '' || text === '.' || text === '..' || text.includes('/') || text.includes('\0'))
        throw new TypeError(`kelvra: ${what} "${text}" is not a plain file name`);
    return text;
}

// kelvra_show_draw's flag: only the pixels that changed since the frame before are written, into the one
// buffer each show keeps.
const ChangedOnly = 2;

// The files one show reads, in a folder of the module's file system of its own: the scene, its strip and
// other files, and its fonts by family. The engine reads them when the show opens and again when it
// plays the scene afresh (its length, a start, a seek back), so they stay until the show is freed.
class ShowFiles {
    static #opened = 0;
    #core;
    #fonts = []; // [family, path]
    #written = [];

    constructor(core, options) {
        this.#core = core;
        this.folder = `/kelvra/${++ShowFiles.#opened}`;
        core.FS.mkdirTree(this.folder);
        try {
            if (options.strip !== undefined) this.write('Font.bmp', bytesOf(options.strip, 'strip'));
            for (const [file, bytes] of Object.entries(options.files ?? {}))
                this.write(plainName(file, 'a file\'s name'), bytesOf(bytes, `the file "${file}"`));
            Object.entries(options.fonts ?? {}).forEach(([family, bytes], i) => {
                this.write(`.font-${i}`, bytesOf(bytes, `the font "${family}"`));
                this.#fonts.push([family, `${this.folder}/.font-${i}`]);
            });
        } catch (failure) {
            this.remove();
            throw failure;
        }
    }

    write(name, bytes) {
        const path = `${this.folder}/${name}`;
        this.#core.FS.writeFile(path, bytes);
        if (!this.#written.includes(path)) this.#written.push(path);
    }

    // Runs work in the show's folder (its relative names are relative to it, and its messages name its
    // files alone), with its fonts as the families there are.
    within(work) {
        const core = this.#core;
        const previous = core.FS.cwd();
        core.FS.chdir(this.folder);
        for (const [family, path] of this.#fonts)
            withStrings(core, [family, path], ([f, p]) => core._kelvra_web_give_font(f, p));
        try {
            return work();
        } finally {
            core._kelvra_web_forget_fonts();
            core.FS.chdir(previous);
        }
    }

    remove() {
        this.#written.forEach((path) => this.#core.FS.unlink(path));
        this.#written = [];
        this.#core.FS.rmdir(this.folder);
    }
}

// Frees shows their callers dropped without free(), once they are collected.
const leaked = typeof FinalizationRegistry === 'function' ? new FinalizationRegistry((free) => free()) : null;

class KelvraShow {
    #core;
    #files;
    #handle;
    #pixels; // the frame's RGBA, then the box around its changes: four 32-bit numbers
    #size;
    #token = {};

    constructor(core, files, handle) {
        this.#core = core;
        this.#files = files;
        this.#handle = handle;
        this.#size = core._kelvra_show_width(handle) * core._kelvra_show_height(handle) * 4;
        this.#pixels = core._malloc(this.#size + 16);
        if (!this.#pixels) {
            core._kelvra_show_free(handle);
            throw new Error('kelvra: error: no memory for the frame');
        }
        core.HEAPU8.fill(0, this.#pixels + this.#size, this.#pixels + this.#size + 16);
        const pixels = this.#pixels;
        leaked?.register(this, () => { core._kelvra_show_free(handle); core._free(pixels); files.remove(); }, this.#token);
    }

    #live() {
        if (!this.#handle) throw new Error('kelvra: error: the show was freed');
        return this.#handle;
    }

    #check(result) {
        if (result < 0) throw new Error(this.#core.UTF8ToString(this.#core._kelvra_last_error()));
        return result;
    }

    // A call that may read the show's files again.
    #reading(call) {
        const handle = this.#live();
        return this.#check(this.#files.within(() => call(this.#core, handle)));
    }

    get width() { return this.#core._kelvra_show_width(this.#live()); }
    get height() { return this.#core._kelvra_show_height(this.#live()); }
    get ended() { return this.#check(this.#core._kelvra_show_ended(this.#live())) === 1; }
    get transparent() { return this.#core._kelvra_show_transparent(this.#live()) === 1; }
    // The frames drawn since the show started: 0 before the first, then the number of the last one.
    get position() { return Number(this.#check(this.#core._kelvra_show_position(this.#live()))); }
    // The frames the scene lasts (until its last line has ended, and a second more), counted once.
    get length() { return Number(this.#reading((core, show) => core._kelvra_show_length(show))); }

    // The next frame: width × height RGBA pixels over the module's memory, valid until the next call.
    frame() {
        const width = this.width;
        this.#reading((core, show) => core._kelvra_show_draw(show, this.#pixels, width, this.height, width * 4, ChangedOnly));
        this.#check(this.#core._kelvra_show_changed(this.#handle, this.#pixels + this.#size));
        return new Uint8ClampedArray(this.#core.HEAPU8.buffer, this.#pixels, this.#size);
    }

    // The rectangle around what the last frame() changed, or null where it changed nothing: what a page
    // needs to hand the browser (putImageData's dirty rectangle).
    get changed() {
        const [left, top, right, bottom] = new Int32Array(this.#core.HEAPU8.buffer, this.#pixels + this.#size, 4);
        return right > left ? { x: left, y: top, width: right - left, height: bottom - top } : null;
    }

    // The pixels of the frame drawn last (by frame() or seek()), as frame() gives them.
    pixels() {
        const core = this.#core;
        const canvas = core._kelvra_show_canvas(this.#live()) >> 2;
        const rgba = new Uint8ClampedArray(core.HEAPU8.buffer, this.#pixels, this.#size);
        const transparent = this.transparent;
        // 0x00RRGGBB, or a transparent show's 0xAARRGGBB, to the bytes R, G, B, A.
        for (let i = 0, o = 0; o < this.#size; i++, o += 4) {
            const pixel = core.HEAPU32[canvas + i];
            rgba[o] = (pixel >>> 16) & 0xFF;
            rgba[o + 1] = (pixel >>> 8) & 0xFF;
            rgba[o + 2] = pixel & 0xFF;
            rgba[o + 3] = transparent ? pixel >>> 24 : 255;
        }
        return rgba;
    }

    // Plays to frame n as playing from the start draws it (0 is before the first): the next frame() draws
    // n + 1, and pixels() holds frame n.
    seek(n) {
        const frame = BigInt(Math.max(0, Math.floor(Number(n)) || 0));
        this.#reading((core, show) => core._kelvra_show_seek(show, frame));
    }

    // Starts again at frame 0, as opened.
    start() { this.#reading((core, show) => core._kelvra_show_start(show)); }

    // Counts the scene's times at hz frames a second (60 for a new show), and starts it again.
    setRate(hz) { this.#reading((core, show) => core._kelvra_show_set_rate(show, Number(hz))); }

    seed(n) { this.#check(this.#core._kelvra_show_seed(this.#live(), Number(n) >>> 0)); }

    // Starts a line by hand, as the demo's buttons do: from the next frame on it runs beside the scene's.
    addLine(x, y, text, effect, then = '') {
        this.#reading((core, show) => withStrings(core, [String(text), String(effect), String(then)],
            ([t, e, n]) => core._kelvra_show_add_line(show, x | 0, y | 0, t, e, n)));
    }

    clear() { this.#check(this.#core._kelvra_show_clear(this.#live())); }

    free() {
        if (!this.#handle) return;
        leaked?.unregister(this.#token);
        this.#core._kelvra_show_free(this.#handle);
        this.#core._free(this.#pixels);
        this.#files.remove();
        this.#handle = 0;
        this.#pixels = 0;
    }
}

// Runs work with each string copied into the module's memory as UTF-8, and frees them after.
function withStrings(core, strings, work) {
    const pointers = strings.map((text) => {
        const size = core.lengthBytesUTF8(text) + 1;
        const pointer = core._malloc(size);
        if (!pointer) throw new Error('kelvra: error: no memory for a text');
        core.stringToUTF8(text, pointer, size);
        return pointer;
    });
    try {
        return work(pointers);
    } finally {
        pointers.forEach((pointer) => core._free(pointer));
    }
}

class Kelvra {
    #core;

    constructor(core) { this.#core = core; }

    get version() { return this.#core.UTF8ToString(this.#core._kelvra_version()); }

    // Opens a scene given as TOML text. Options: strip (a glyph strip's BMP bytes, the scene's Font.bmp),
    // fonts (family name → TrueType/OpenType bytes, where the scene's family is looked up), files (file
    // name → bytes, the other files the scene names beside it), name (the scene's file name in messages),
    // seed and rate.
    openScene(toml, options = {}) {
        if (typeof toml !== 'string') throw new TypeError('kelvra: the scene must be TOML text');
        const name = plainName(options.name ?? 'scene.toml', 'the scene\'s name');
        return this.#open(options, (core, files) => {
            files.write(name, toml);
            return withStrings(core, [name], ([path]) => core._kelvra_show_open_file(path, 0));
        });
    }

    // Opens the built-in seven-line show, played as a scene; it needs only the strip.
    openBuiltin(options = {}) {
        return this.#open(options, (core) => core._kelvra_show_open_builtin(0));
    }

    #open(options, open) {
        const core = this.#core;
        const files = new ShowFiles(core, options);
        let show = null;
        try {
            const handle = files.within(() => open(core, files));
            if (!handle) throw new Error(core.UTF8ToString(core._kelvra_last_error()));
            show = new KelvraShow(core, files, handle);
            if (options.seed !== undefined) show.seed(options.seed);
            if (options.rate !== undefined) show.setRate(options.rate);
            return show;
        } catch (failure) {
            if (show) show.free();
            else files.remove();
            throw failure;
        }
    }
}

// Counts frames at a rate against a display's refresh times (requestAnimationFrame's), so that a show
// runs as fast on a 144 Hz screen as on a 60 Hz one: due(now) is how many frames to draw at that refresh.
export class FrameClock {
    // More frames behind than this (a long stall of the page) and the clock starts again from now rather
    // than drawing them all at once.
    static MaxCatchUp = 8;

    #period;
    #next = null; // when the next frame is due, in the refresh times' milliseconds

    constructor(rate = 60) { this.rate = rate; }

    get rate() { return 1000 / this.#period; }
    set rate(value) {
        const rate = Number(value);
        if (!(rate > 0) || !Number.isFinite(rate)) throw new RangeError(`kelvra: a rate must be a positive number, not ${value}`);
        this.#period = 1000 / rate;
    }

    // Forgets the time: the next due() draws one frame, and the time between does not count (a pause).
    reset() { this.#next = null; }

    due(now) {
        if (this.#next === null) this.#next = now;
        // A frame is drawn from half a period before its time: a refresh close to it draws that frame,
        // rather than none at one refresh and two at the next when the refreshes jitter.
        const ahead = now - this.#next + this.#period / 2;
        if (ahead < 0) return 0;
        let frames = Math.floor(ahead / this.#period) + 1;
        if (frames > FrameClock.MaxCatchUp) {
            this.#next = now;
            frames = 1;
        }
        this.#next += frames * this.#period;
        return frames;
    }
}

// Loads the engine: kelvra.wasm beside this file, or options.wasm (a URL, a path relative to this file,
// the bytes, or a compiled WebAssembly.Module).
export async function loadKelvra(options = {}) {
    const module = await compileKelvra(options.wasm ?? 'kelvra.wasm');
    const core = await createKelvraModule({
        instantiateWasm(imports, receive) {
            const instance = new WebAssembly.Instance(module, imports);
            receive(instance, module);
            return instance.exports;
        },
        print: () => {},
        printErr: () => {},
    });
    return new Kelvra(core);
}
