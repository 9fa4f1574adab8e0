// The web module's own interface, appended to the engine's WebAssembly loader: loadKelvra() and the shows
// it opens, over libkelvra's C interface. Files a show reads (the scene, its glyph strip, its fonts) are
// written into the module's in-memory file system for the open alone, then removed.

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

// Frees shows their callers dropped without free(), once they are collected.
const leaked = typeof FinalizationRegistry === 'function' ? new FinalizationRegistry((free) => free()) : null;

class KelvraShow {
    #core;
    #handle;
    #pixels;
    #size;
    #token = {};

    constructor(core, handle) {
        this.#core = core;
        this.#handle = handle;
        this.#size = core._kelvra_show_width(handle) * core._kelvra_show_height(handle) * 4;
        this.#pixels = core._malloc(this.#size);
        if (!this.#pixels) {
            core._kelvra_show_free(handle);
            throw new Error('kelvra: error: no memory for the frame');
        }
        const pixels = this.#pixels;
        leaked?.register(this, () => { core._kelvra_show_free(handle); core._free(pixels); }, this.#token);
    }

    #live() {
        if (!this.#handle) throw new Error('kelvra: error: the show was freed');
        return this.#handle;
    }

    #check(result) {
        if (result < 0) throw new Error(this.#core.UTF8ToString(this.#core._kelvra_last_error()));
        return result;
    }

    get width() { return this.#core._kelvra_show_width(this.#live()); }
    get height() { return this.#core._kelvra_show_height(this.#live()); }
    get ended() { return this.#check(this.#core._kelvra_show_ended(this.#live())) === 1; }

    // The next frame: width × height RGBA pixels over the module's memory, valid until the next call.
    frame() {
        const core = this.#core;
        this.#check(core._kelvra_show_frame(this.#live(), this.#pixels, this.width, this.height, this.width * 4));
        return new Uint8ClampedArray(core.HEAPU8.buffer, this.#pixels, this.#size);
    }

    seed(n) {
        this.#core._kelvra_show_seed(this.#live(), Number(n) >>> 0);
    }

    // Starts a line by hand, as the demo's buttons do: from the next frame on it runs beside the scene's.
    addLine(x, y, text, effect, then = '') {
        const core = this.#core;
        withStrings(core, [String(text), String(effect), String(then)], ([t, e, n]) =>
            this.#check(core._kelvra_show_add_line(this.#live(), x | 0, y | 0, t, e, n)));
    }

    clear() { this.#core._kelvra_show_clear(this.#live()); }

    free() {
        if (!this.#handle) return;
        leaked?.unregister(this.#token);
        this.#core._kelvra_show_free(this.#handle);
        this.#core._free(this.#pixels);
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
    #opened = 0;

    constructor(core) { this.#core = core; }

    get version() { return this.#core.UTF8ToString(this.#core._kelvra_web_version()); }

    // Opens a scene given as TOML text. Options: strip (a glyph strip's BMP bytes, the scene's Font.bmp),
    // fonts (family name → TrueType/OpenType bytes, where the scene's family is looked up), files (file
    // name → bytes, the other files the scene names beside it), name (the scene's file name in messages).
    openScene(toml, options = {}) {
        if (typeof toml !== 'string') throw new TypeError('kelvra: the scene must be TOML text');
        const name = plainName(options.name ?? 'scene.toml', 'the scene\'s name');
        return this.#open(options, (core, write) => {
            write(name, toml);
            return withStrings(core, [name], ([path]) => core._kelvra_show_open_file(path, 0));
        });
    }

    // Opens the built-in seven-line show, played as a scene; it needs only the strip.
    openBuiltin(options = {}) {
        return this.#open(options, (core) => core._kelvra_show_open_builtin(0));
    }

    #open(options, open) {
        const core = this.#core;
        const folder = `/kelvra/${++this.#opened}`;
        const written = new Set();
        const write = (name, bytes) => {
            core.FS.writeFile(`${folder}/${name}`, bytes);
            written.add(`${folder}/${name}`);
        };
        core.FS.mkdirTree(folder);
        core.FS.mkdir(`${folder}/.fonts`);
        const previous = core.FS.cwd();
        try {
            if (options.strip !== undefined) write('Font.bmp', bytesOf(options.strip, 'strip'));
            for (const [file, bytes] of Object.entries(options.files ?? {}))
                write(plainName(file, 'a file\'s name'), bytesOf(bytes, `the file "${file}"`));
            Object.entries(options.fonts ?? {}).forEach(([family, bytes], i) => {
                write(`.fonts/${i}`, bytesOf(bytes, `the font "${family}"`));
                withStrings(core, [family, `${folder}/.fonts/${i}`], ([f, p]) => core._kelvra_web_give_font(f, p));
            });
            // The scene's own relative names are relative to its folder, and its messages name it alone.
            core.FS.chdir(folder);
            const handle = open(core, write);
            if (!handle) throw new Error(core.UTF8ToString(core._kelvra_last_error()));
            const show = new KelvraShow(core, handle);
            if (options.seed !== undefined) show.seed(options.seed);
            return show;
        } finally {
            core.FS.chdir(previous);
            core._kelvra_web_forget_fonts();
            written.forEach((path) => core.FS.unlink(path));
            core.FS.rmdir(`${folder}/.fonts`);
            core.FS.rmdir(folder);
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
