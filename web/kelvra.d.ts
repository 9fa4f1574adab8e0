// Types of the web module (kelvra.mjs) and the <kelvra-show> element (kelvra-show.mjs).

/** Bytes as a page holds them: fetch's arrayBuffer(), a file read in node, a typed array. */
export type Bytes = ArrayBuffer | ArrayBufferView;

export interface LoadOptions {
    /** Where kelvra.wasm is (a URL, or a path relative to kelvra.mjs), its bytes, or the module compiled.
     *  Default: kelvra.wasm beside kelvra.mjs. */
    wasm?: string | URL | Bytes | WebAssembly.Module;
}

export interface OpenOptions {
    /** A glyph strip's BMP bytes: the scene's Font.bmp. */
    strip?: Bytes;
    /** TrueType/OpenType bytes by family name: where a scene's `family` is looked up (without regard to
     *  case), in place of the system's installed fonts. */
    fonts?: Record<string, Bytes>;
    /** Other files the scene names, by the plain file name it gives them (a `file` font, a strip). */
    files?: Record<string, Bytes>;
    /** The scene's file name in messages ("scene.toml:3:10: error: ..."). Default "scene.toml". */
    name?: string;
    /** Seeds the random effects (1251 unless given): the same seed draws the same frames as natively. */
    seed?: number;
    /** The frame rate the scene's times are counted at (60 unless given). */
    rate?: number;
}

/** A rectangle of the canvas, in pixels. */
export interface Box {
    x: number;
    y: number;
    width: number;
    height: number;
}

/** One scene playing on its own canvas. Free it with free() when done. */
export interface KelvraShow {
    /** The canvas's size in pixels. */
    readonly width: number;
    readonly height: number;
    /** True once every timed line has started and none is running any more. */
    readonly ended: boolean;
    /** True for a scene whose background is "transparent". */
    readonly transparent: boolean;
    /** The frames drawn since the show started: 0 before the first, then the last one's number. */
    readonly position: number;
    /** The frames the scene lasts: until its last line has ended, and a second more. */
    readonly length: number;
    /** The rectangle around what the last frame() changed, or null where it changed nothing. */
    readonly changed: Box | null;
    /** Draws the next frame: width × height RGBA pixels over the module's memory, valid until the next
     *  call (copy it to keep it). A transparent scene's alpha is the letters' coverage, not premultiplied. */
    frame(): Uint8ClampedArray;
    /** The last frame drawn (by frame() or seek()) again, as frame() gives it. */
    pixels(): Uint8ClampedArray;
    /** Plays to frame n as playing from the start draws it (0 is before the first). */
    seek(n: number): void;
    /** Starts again at frame 0, as opened. */
    start(): void;
    /** Counts the scene's times at hz frames a second, and starts again. */
    setRate(hz: number): void;
    /** Seeds the random effects from now on. */
    seed(n: number): void;
    /** Starts a line by hand (effect names as scenes give them: "typewriter", "drop in", ...). */
    addLine(x: number, y: number, text: string, effect: string, then?: string): void;
    /** Ends every line running; timed lines still to come start when due. */
    clear(): void;
    free(): void;
}

export interface Kelvra {
    /** The library's version. */
    readonly version: string;
    /** Opens a scene given as TOML text; throws an Error with the library's message (file, line and
     *  column for a fault in the scene). */
    openScene(toml: string, options?: OpenOptions): KelvraShow;
    /** Opens the built-in seven-line show, played as a scene; it needs only options.strip. */
    openBuiltin(options?: OpenOptions): KelvraShow;
}

/** Loads and compiles the engine. */
export function loadKelvra(options?: LoadOptions): Promise<Kelvra>;

/** Counts frames at a rate against requestAnimationFrame's times: due(now) frames to draw at that
 *  refresh, so that a show plays at the same speed at any refresh rate. */
export class FrameClock {
    static MaxCatchUp: number;
    constructor(rate?: number);
    rate: number;
    due(now: DOMHighResTimeStamp): number;
    /** The next due() draws one frame; the time until then does not count. */
    reset(): void;
}

/** <kelvra-show src="scene.toml" strip="Font.bmp" font-dejavu-sans="DejaVuSans.ttf" loop autoplay>:
 *  plays a scene (the built-in show without src) in a canvas of the scene's size. Events: load, play,
 *  pause, ended, error. */
export class KelvraShowElement extends HTMLElement {
    /** Frames per second (the rate attribute; 60 by default). */
    rate: number;
    loop: boolean;
    /** The frame shown last, 1 the first; 0 before the first. */
    readonly frame: number;
    readonly playing: boolean;
    /** The last load's failure, or null. */
    readonly error: Error | null;
    /** Resolves once the show is open and its first frame drawn. */
    readonly ready: Promise<void>;
    readonly canvas: HTMLCanvasElement;
    play(): void;
    pause(): void;
    /** Shows frame n (1 the first). */
    seek(n: number): void;
}

declare global {
    interface HTMLElementTagNameMap {
        'kelvra-show': KelvraShowElement;
    }
}
