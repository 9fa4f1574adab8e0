// The web module's own interface, appended to the engine's WebAssembly loader: loadKelvra() and the shows
// it opens, over libkelvra's C interface. The files a show reads (the scene, its glyph strip, its fonts)
// are written into the module's in-memory file system, in a folder of the show's own, until it is freed.

const isNode = typeof process === 'object' && typeof process.versions === 'object' && !!process.versions.node;

// The compiled engine: a file read from disk in node, fetched in a browser (compiled as it arrives). A
// URL or path is relative to this file.
export async function compileKelvra(source = 'kelvra.wasm') {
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
    // The next frame is due at #origin + #count periods, in the refresh times' milliseconds: counted from
    // one origin rather than summed period by period, so that the same refresh finds the same frames due
    // however many calls counted them.
    #origin = null;
    #count = 0;

    constructor(rate = 60) { this.rate = rate; }

    get rate() { return 1000 / this.#period; }
    set rate(value) {
        const rate = Number(value);
        if (!(rate > 0) || !Number.isFinite(rate)) throw new RangeError(`kelvra: a rate must be a positive number, not ${value}`);
        if (this.#origin !== null) this.#start(this.#next);
        this.#period = 1000 / rate;
    }

    // Forgets the time: the next due() draws one frame, and the time between does not count (a pause).
    reset() { this.#origin = null; }

    // The frames due at a refresh at now. Frames already drawn ahead (the caller rested through refreshes
    // that showed nothing new) do not count as a stall: up to that many more may come due at once.
    due(now, drawn = 0) {
        if (this.#origin === null) this.#start(now);
        let frames = this.#passed(now);
        if (frames > FrameClock.MaxCatchUp + drawn) {
            this.#start(now);
            frames = 1;
        }
        this.#count += frames;
        return frames;
    }

    // The frames a refresh at now would find due, without counting them.
    peek(now) { return this.#origin === null ? 0 : this.#passed(now); }

    // The time from which a refresh draws the count-th frame from now on (1 the next), or null before the
    // first due().
    when(count) {
        return this.#origin === null ? null : this.#origin + (this.#count + count - 1) * this.#period - this.#period / 2;
    }

    get #next() { return this.#origin + this.#count * this.#period; }

    #start(now) {
        this.#origin = now;
        this.#count = 0;
    }

    #passed(now) {
        // A frame is drawn from half a period before its time: a refresh close to it draws that frame,
        // rather than none at one refresh and two at the next when the refreshes jitter.
        const ahead = now - this.#next + this.#period / 2;
        return ahead < 0 ? 0 : Math.floor(ahead / this.#period) + 1;
    }
}

// Plays a show against a display's refreshes: at each, the frames the clock finds due are drawn and the
// part of the canvas they changed is handed to present(pixels, box). Where a frame changes nothing, the
// next ones are drawn at once (up to LookAhead of them) as far as the first that changes, which is held
// until its time: tick() then says when that is, and the caller may sleep until then rather than wake at
// every refresh to show the same picture. The frame shown at each refresh is the one drawing every
// refresh would show. DOM-free, so that a worker or a page runs it alike.
export class Player {
    // Frames drawn ahead at most: a still stretch longer than this wakes once for each such stretch.
    static LookAhead = 30;

    #show;
    #clock;
    #present;
    #ended;
    #pixels = null; // the last frame drawn
    #dirty = null; // the part of the canvas changed since it was last presented
    #ahead = 0; // frames drawn but not yet due; all but the last changed nothing
    #lastChanged = false; // whether the last frame drawn changed anything
    playing = false;
    loop = false;

    // present(pixels, box) hands over a frame's pixels and the part that changed; ended() is called when
    // the show's last frame comes due.
    constructor(show, { rate = 60, present, ended = () => {} }) {
        this.#show = show;
        this.#clock = new FrameClock(rate);
        this.#present = present;
        this.#ended = ended;
    }

    get show() { return this.#show; }
    get rate() { return this.#clock.rate; }
    // The frame shown (0 before the first).
    get frame() { return this.#show.position - this.#ahead; }

    // One refresh at time now. Returns when the next refresh is wanted: 0 for the next one, a time (in
    // now's milliseconds) before which no refresh has anything new to show, or null while not playing.
    tick(now) {
        if (!this.playing) return null;
        let due = this.#clock.due(now, this.#ahead);
        const drew = due > 0;
        for (; due > 0 && this.playing; due--) this.#advance();
        this.#handOver();
        if (drew && this.playing && !this.#ahead && !this.#lastChanged) this.#lookAhead();
        if (!this.playing) return null;
        return this.#ahead ? this.#clock.when(this.#ahead) : 0;
    }

    // Draws the next frame and shows it now, as a page does once a show opens.
    first() {
        this.#draw();
        this.#handOver();
        this.#reached();
    }

    // Stops counting time (a pause, a hidden page): the frames due by now that change nothing are shown
    // (they look as the frame shown does); the next tick() draws one frame whenever it comes.
    rest(now) {
        // A frame held for its change, or the show's last, waits for a tick to show it.
        const still = this.#ahead - (this.#lastChanged || this.#show.ended ? 1 : 0);
        this.#ahead -= Math.min(this.#clock.peek(now), Math.max(0, still));
        this.#clock.reset();
    }

    // Shows frame n (1 the first), played from the start to reach an earlier one.
    seek(n) {
        this.#show.seek(n);
        this.#restart();
        this.#pixels = this.#show.pixels();
        this.#present(this.#pixels, { x: 0, y: 0, width: this.#show.width, height: this.#show.height });
    }

    // Counts the scene's times at hz, and starts again with its first frame shown.
    setRate(hz) {
        this.#clock.rate = hz;
        this.#show.setRate(hz);
        this.#restart();
        this.first();
    }

    // Starts the show again at frame 0, as a video plays again once it has ended.
    start() {
        this.#show.start();
        this.#restart();
    }

    #restart() {
        this.#ahead = 0;
        this.#dirty = null;
        this.#lastChanged = false;
        this.#clock.reset();
    }

    // One frame comes due: the next frame drawn ahead, or a new one.
    #advance() {
        if (this.#ahead) {
            if (--this.#ahead === 0) this.#reached();
            return;
        }
        if (this.#show.ended) {
            if (!this.loop) {
                this.playing = false;
                return;
            }
            this.#show.start();
        }
        this.#draw();
        this.#reached();
    }

    #draw() {
        this.#pixels = this.#show.frame();
        const changed = this.#show.changed;
        this.#lastChanged = changed !== null;
        if (changed && this.#dirty) {
            const right = Math.max(this.#dirty.x + this.#dirty.width, changed.x + changed.width);
            const bottom = Math.max(this.#dirty.y + this.#dirty.height, changed.y + changed.height);
            this.#dirty.x = Math.min(this.#dirty.x, changed.x);
            this.#dirty.y = Math.min(this.#dirty.y, changed.y);
            this.#dirty.width = right - this.#dirty.x;
            this.#dirty.height = bottom - this.#dirty.y;
        } else if (changed) {
            this.#dirty = { ...changed };
        }
    }

    // The frame due is the show's last: said once, and the show stops there unless it loops.
    #reached() {
        if (!this.#show.ended) return;
        if (!this.loop) this.playing = false;
        this.#ended();
    }

    // Hands over what changed, unless the frame that changed it is held for later.
    #handOver() {
        if (this.#ahead || !this.#dirty) return;
        const box = this.#dirty;
        this.#dirty = null;
        this.#present(this.#pixels, box);
    }

    // The frames after one that changed nothing, drawn now as far as the first that changes something or
    // ends the show.
    #lookAhead() {
        while (this.#ahead < Player.LookAhead && !this.#show.ended) {
            this.#draw();
            this.#ahead++;
            if (this.#lastChanged) return;
        }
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
