// <kelvra-show>: a scene played on a page. It fetches its files, draws each frame into a canvas of the
// scene's size (scaled by CSS, sharp at whole factors), counts frames at `rate` however fast the display
// refreshes, and rests while the page is hidden or the element is scrolled out of view.
//
//   <script type="module" src="kelvra-show.mjs"></script>
//   <kelvra-show src="scene.toml" strip="Font.bmp" font-dejavu-sans="DejaVuSans.ttf" loop autoplay></kelvra-show>
import { FrameClock, loadKelvra } from './kelvra.mjs';

// One engine for every element of the page.
let engine = null;
const kelvra = () => (engine ??= loadKelvra());

// A family from an attribute's name: HTML lowercases names and allows no spaces, so font-dejavu-sans
// stands for "dejavu sans", which finds "DejaVu Sans" (families are matched without regard to case).
const FontPrefix = 'font-';
const familyOf = (attribute) => attribute.slice(FontPrefix.length).replaceAll('-', ' ');

async function fetched(url, kind) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`kelvra-show: cannot load ${url}: ${response.status} ${response.statusText}`);
    return kind === 'text' ? response.text() : new Uint8Array(await response.arrayBuffer());
}

// An attribute holding JSON of names to URLs ({"DejaVu Sans": "DejaVuSans.ttf"}).
function urlMap(element, name) {
    const text = element.getAttribute(name);
    if (!text) return {};
    try {
        const map = JSON.parse(text);
        if (map && typeof map === 'object' && !Array.isArray(map)) return map;
    } catch { /* said below */ }
    throw new Error(`kelvra-show: the ${name} attribute must be JSON of names to URLs, as {"DejaVu Sans": "DejaVuSans.ttf"}`);
}

export class KelvraShowElement extends HTMLElement {
    static observedAttributes = ['src', 'strip', 'fonts', 'files', 'seed', 'rate'];

    #canvas;
    #context = null;
    #show = null;
    #loading = null;
    #generation = 0; // a load that a newer one replaced draws nothing
    #dirty = null; // the part of the canvas the frames drawn since the last shown have changed
    #wanted = false; // play() was called and pause() not since
    #visible = true; // the page is shown
    #inView = true; // the element is on screen
    #request = 0; // the animation frame asked for
    #clock = new FrameClock(); // the frames due at each refresh
    #error = null;
    #onVisibility;
    #intersection;
    #resize;

    constructor() {
        super();
        const root = this.attachShadow({ mode: 'open' });
        root.innerHTML = `<style>
            :host { display: inline-block; line-height: 0; }
            canvas { width: 100%; height: auto; }
            canvas.sharp { image-rendering: pixelated; }
        </style><canvas part="canvas"></canvas>`;
        this.#canvas = root.querySelector('canvas');
        this.#canvas.width = this.#canvas.height = 0;
        this.#onVisibility = () => {
            this.#visible = document.visibilityState !== 'hidden';
            this.#schedule();
        };
        this.#intersection = new IntersectionObserver((entries) => {
            this.#inView = entries[entries.length - 1].isIntersecting;
            this.#schedule();
        });
        // Sharp where the canvas is drawn at a whole number of device pixels to a pixel, smooth between.
        this.#resize = new ResizeObserver(() => {
            const width = this.#canvas.getBoundingClientRect().width * (window.devicePixelRatio || 1);
            const factor = this.#canvas.width ? width / this.#canvas.width : 1;
            this.#canvas.classList.toggle('sharp', Math.abs(factor - Math.round(factor)) < 0.01 && factor >= 1);
        });
    }

    connectedCallback() {
        document.addEventListener('visibilitychange', this.#onVisibility);
        this.#onVisibility();
        this.#intersection.observe(this);
        this.#resize.observe(this.#canvas);
        if (this.hasAttribute('autoplay')) this.#wanted = true;
        this.#clock.rate = this.rate;
        this.#load();
    }

    disconnectedCallback() {
        document.removeEventListener('visibilitychange', this.#onVisibility);
        this.#intersection.disconnect();
        this.#resize.disconnect();
        this.#stopAsking();
        this.#generation++;
        this.#show?.free();
        this.#show = null;
    }

    attributeChangedCallback(name, before, after) {
        if (before === after || !this.isConnected) return;
        if (name === 'rate' && this.#show) {
            // The scene's times are counted at the rate too: the show starts again at it.
            this.#clock.rate = this.rate;
            this.#show.setRate(this.rate);
            this.#present(this.#step());
            return;
        }
        this.#load();
    }

    // Frames counted per second (60 unless the rate attribute says otherwise).
    get rate() {
        const rate = Number(this.getAttribute('rate') ?? 60);
        return Number.isFinite(rate) && rate > 0 ? rate : 60;
    }
    set rate(value) { this.setAttribute('rate', String(value)); }

    get loop() { return this.hasAttribute('loop'); }
    set loop(value) { this.toggleAttribute('loop', !!value); }

    // The frame shown last (0 before the first), whether it plays, and the failure of the last load.
    get frame() { return this.#show ? this.#show.position : 0; }
    get playing() { return this.#wanted; }
    get error() { return this.#error; }
    // Resolves once the show is open and its first frame drawn; rejects with the load's failure.
    get ready() { return this.#loading ?? this.#load(); }
    // The canvas, for a caller that wants its pixels.
    get canvas() { return this.#canvas; }

    // Plays from the frame shown; a show that has ended starts again, as a video does.
    play() {
        if (this.#show?.ended) this.#show.start();
        this.#wanted = true;
        this.#schedule();
        this.dispatchEvent(new Event('play'));
    }

    pause() {
        this.#wanted = false;
        this.#schedule();
        this.dispatchEvent(new Event('pause'));
    }

    // Shows frame n (1 the first): played from the start again to reach an earlier one, on from here to
    // a later one.
    seek(n) {
        if (!this.#show) return;
        this.#show.seek(Math.max(1, Math.floor(Number(n)) || 1));
        this.#dirty = { x: 0, y: 0, width: this.#show.width, height: this.#show.height };
        this.#present(this.#show.pixels());
        this.#clock.reset();
    }

    #load() {
        const generation = ++this.#generation;
        this.#stopAsking();
        this.#error = null;
        this.#loading = (async () => {
            const base = document.baseURI;
            const url = (attribute) => new URL(attribute, base).href;
            const src = this.getAttribute('src');
            const strip = this.getAttribute('strip');
            const fontUrls = urlMap(this, 'fonts');
            for (const attribute of this.getAttributeNames())
                if (attribute.startsWith(FontPrefix)) fontUrls[familyOf(attribute)] = this.getAttribute(attribute);
            const fileUrls = urlMap(this, 'files');
            const named = async (map) => Object.fromEntries(await Promise.all(
                Object.entries(map).map(async ([name, address]) => [name, await fetched(url(address))])));
            const [core, toml, stripBytes, fonts, files] = await Promise.all([
                kelvra(),
                src ? fetched(url(src), 'text') : null,
                strip ? fetched(url(strip)) : undefined,
                named(fontUrls),
                named(fileUrls),
            ]);
            if (generation !== this.#generation) return;
            const name = src ? decodeURIComponent(new URL(url(src)).pathname.split('/').pop() || 'scene.toml') : undefined;
            const options = { strip: stripBytes, fonts, files, name, seed: this.#seed(), rate: this.rate };
            this.#show?.free();
            this.#show = null;
            this.#show = toml === null ? core.openBuiltin(options) : core.openScene(toml, options);
            this.#canvas.width = this.#show.width;
            this.#canvas.height = this.#show.height;
            this.#context = this.#canvas.getContext('2d');
            this.#present(this.#step());
            this.dispatchEvent(new Event('load'));
            this.#schedule();
        })().catch((failure) => {
            if (generation !== this.#generation) return;
            this.#error = failure;
            console.error(failure.message);
            this.dispatchEvent(new ErrorEvent('error', { message: failure.message, error: failure }));
            throw failure;
        });
        // A failure is reported by the event; the promise is for those who wait on ready.
        this.#loading.catch(() => {});
        return this.#loading;
    }

    #seed() {
        const seed = this.getAttribute('seed');
        return seed === null ? undefined : Number(seed);
    }

    // Draws the next frame and returns its pixels, or null at the show's end where it does not loop; there
    // it starts again when it loops.
    #step() {
        if (this.#show.ended) {
            if (!this.loop) {
                this.#wanted = false;
                return null;
            }
            this.#show.start();
        }
        const pixels = this.#show.frame();
        const changed = this.#show.changed;
        if (changed && this.#dirty) {
            const right = Math.max(this.#dirty.x + this.#dirty.width, changed.x + changed.width);
            const bottom = Math.max(this.#dirty.y + this.#dirty.height, changed.y + changed.height);
            this.#dirty.x = Math.min(this.#dirty.x, changed.x);
            this.#dirty.y = Math.min(this.#dirty.y, changed.y);
            this.#dirty.width = right - this.#dirty.x;
            this.#dirty.height = bottom - this.#dirty.y;
        } else if (changed) {
            this.#dirty = changed;
        }
        if (this.#show.ended) {
            this.dispatchEvent(new Event('ended'));
            if (!this.loop) this.#wanted = false;
        }
        return pixels;
    }

    // Hands the browser the part of the canvas that changed since it was last shown, if any.
    #present(pixels) {
        const dirty = this.#dirty;
        if (!pixels || !dirty) return;
        this.#dirty = null;
        this.#context.putImageData(new ImageData(pixels, this.#show.width, this.#show.height), 0, 0,
            dirty.x, dirty.y, dirty.width, dirty.height);
    }

    // Asks for animation frames while the show should run, and stops asking while it should not.
    #schedule() {
        const run = this.#wanted && this.#visible && this.#inView && this.#show && this.isConnected;
        if (!run) return this.#stopAsking();
        if (!this.#request) this.#request = requestAnimationFrame((now) => this.#tick(now));
    }

    #stopAsking() {
        if (this.#request) cancelAnimationFrame(this.#request);
        this.#request = 0;
        // The time spent resting does not count: the next frame is due when it runs again.
        this.#clock.reset();
    }

    // One display refresh: draws the frames that have come due at `rate` since the last, and shows the
    // last of them.
    #tick(now) {
        this.#request = 0;
        let pixels = null;
        for (let due = this.#clock.due(now); due > 0 && this.#wanted; due--) pixels = this.#step() ?? pixels;
        if (pixels) this.#present(pixels);
        this.#schedule();
    }
}

if (!customElements.get('kelvra-show')) customElements.define('kelvra-show', KelvraShowElement);
