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

/** Compiles kelvra.wasm (a URL or a path relative to kelvra.mjs, or its bytes) without starting it: the
 *  module can be handed to workers, each of which passes it to loadKelvra({ wasm }). */
export function compileKelvra(source?: string | URL | Bytes | WebAssembly.Module): Promise<WebAssembly.Module>;

/** Counts frames at a rate against requestAnimationFrame's times: due(now) frames to draw at that
 *  refresh, so that a show plays at the same speed at any refresh rate. */
export class FrameClock {
    static MaxCatchUp: number;
    constructor(rate?: number);
    rate: number;
    /** The frames due at a refresh at now; drawn is how many were drawn ahead of time (they do not count
     *  as a stall). */
    due(now: DOMHighResTimeStamp, drawn?: number): number;
    /** The frames a refresh at now would find due, without counting them. */
    peek(now: DOMHighResTimeStamp): number;
    /** The time from which a refresh draws the count-th frame from now on, or null before the first due(). */
    when(count: number): DOMHighResTimeStamp | null;
    /** The next due() draws one frame; the time until then does not count. */
    reset(): void;
}

export interface PlayerOptions {
    /** Frames a second (60 unless given). */
    rate?: number;
    /** Hands over a frame's pixels (valid until the next frame) and the part of the canvas that changed. */
    present(pixels: Uint8ClampedArray, box: Box): void;
    /** Called when the show's last frame comes due. */
    ended?(): void;
}

/** Plays a show against a display's refreshes, as the element does: tick(now) at a refresh draws the
 *  frames due and presents what changed; where frames change nothing it draws ahead to the next change
 *  and says when that is due, so that the caller can sleep until then. */
export class Player {
    static LookAhead: number;
    constructor(show: KelvraShow, options: PlayerOptions);
    readonly show: KelvraShow;
    readonly rate: number;
    /** The frame shown (0 before the first). */
    readonly frame: number;
    playing: boolean;
    loop: boolean;
    /** One refresh: 0 to be called at the next one, a time before which no refresh has anything new to
     *  show, or null while not playing. */
    tick(now: DOMHighResTimeStamp): DOMHighResTimeStamp | 0 | null;
    /** Draws the next frame and presents it now. */
    first(): void;
    /** Stops counting time (a pause): the next tick() draws one frame whenever it comes. */
    rest(now: DOMHighResTimeStamp): void;
    /** Shows frame n (1 the first). */
    seek(n: number): void;
    /** Counts the scene's times at hz, and starts again with its first frame shown. */
    setRate(hz: number): void;
    /** Starts again at frame 0. */
    start(): void;
}

/** <kelvra-show src="scene.toml" strip="Font.bmp" font-dejavu-sans="DejaVuSans.ttf" loop autoplay>:
 *  plays a scene (the built-in show without src) in a canvas of the scene's size, drawn from a worker
 *  where the browser allows it. Events: load, play, pause (once stopped), ended, error (a load that
 *  failed, or a frame). */
export class KelvraShowElement extends HTMLElement {
    /** Frames per second (the rate attribute; 60 by default). */
    rate: number;
    loop: boolean;
    /** The frame shown last, 1 the first; 0 before the first. */
    readonly frame: number;
    readonly playing: boolean;
    /** The failure that stopped the show (its load, or a frame), or null. */
    readonly error: Error | null;
    /** Resolves once the show is open and its first frame drawn. */
    readonly ready: Promise<void>;
    /** The canvas drawn into; where a worker draws it, it has no context in the page: use imageData(). */
    readonly canvas: HTMLCanvasElement;
    /** The pixels shown, once the player has done what was asked of it before. */
    imageData(): Promise<ImageData>;
    play(): void;
    /** Stops at the frame shown; the pause event comes once stopped, with frame the one stopped at. */
    pause(): void;
    /** Shows frame n (1 the first). */
    seek(n: number): void;
}

declare global {
    interface HTMLElementTagNameMap {
        'kelvra-show': KelvraShowElement;
    }
}
