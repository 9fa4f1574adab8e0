// <kelvra-show>: a scene played on a page. It fetches its files and hands them to its player
// (kelvra-player.mjs, in a worker where the browser can draw a canvas from one), which draws each frame
// into a canvas of the scene's size (scaled by CSS, sharp at whole factors), counts frames at `rate`
// however fast the display refreshes, and rests while the page is hidden or the element is scrolled out
// of view.
//
//   <script type="module" src="kelvra-show.mjs"></script>
//   <kelvra-show src="scene.toml" strip="Font.bmp" font-dejavu-sans="DejaVuSans.ttf" loop autoplay></kelvra-show>
import { compileKelvra } from './kelvra.mjs';

// One compiled engine for every element of the page; each element's player instantiates it.
let engine = null;
const kelvra = () => (engine ??= compileKelvra());

// Where the element's player runs: in a worker of its own drawing into the canvas handed over, or where a
// browser cannot hand a canvas to a worker, in the page.
const PlayerModule = new URL('kelvra-player.mjs', import.meta.url);
const workers = typeof Worker === 'function' && typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function';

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

// A player of the element's: its messages go to post(), and close() ends it.
async function startPlayer(canvas, receive) {
    let worker = null;
    let script = null;
    if (workers) {
        // Started from a script of the page's own origin, which imports the player from wherever this
        // file came from: a worker's script must be of the page's origin.
        script = URL.createObjectURL(new Blob([`import ${JSON.stringify(PlayerModule.href)};`], { type: 'text/javascript' }));
        try {
            worker = new Worker(script, { type: 'module' });
        } catch {
            // A browser that cannot make one at all plays in the page.
            URL.revokeObjectURL(script);
        }
    }
    if (worker) {
        worker.onmessage = ({ data }) => receive(data);
        worker.onerror = (event) => receive({ error: `kelvra-show: the player failed: ${event.message}`, opening: true });
        const offscreen = canvas.transferControlToOffscreen();
        return {
            open: (open) => worker.postMessage({ open, canvas: offscreen }, [offscreen]),
            post: (message) => worker.postMessage(message),
            close: () => {
                worker.terminate();
                URL.revokeObjectURL(script);
            },
        };
    }
    const { playOn } = await import(PlayerModule.href);
    const channel = new MessageChannel();
    playOn(channel.port1, canvas);
    channel.port2.onmessage = ({ data }) => receive(data);
    return {
        open: (open) => channel.port2.postMessage({ open }),
        post: (message) => channel.port2.postMessage(message),
        close: () => {
            channel.port2.postMessage({ close: true });
            channel.port2.onmessage = null;
        },
    };
}

export class KelvraShowElement extends HTMLElement {
    static observedAttributes = ['src', 'strip', 'fonts', 'files', 'seed', 'rate', 'loop'];

    #canvas;
    #player = null; // the player of the show loaded last
    #size = null; // the show's width and height, once open
    #loading = null;
    #generation = 0; // a load that a newer one replaced draws nothing
    #frame = 0; // the frame shown, as the player last said
    #wanted = false; // play() was called and pause() not since
    #visible = true; // the page is shown
    #inView = true; // the element is on screen
    #running = null; // what the player was last told
    #images = new Map(); // imageData() calls waiting for the player, by number
    #asked = 0;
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
        </style><canvas part="canvas" width="0" height="0"></canvas>`;
        this.#canvas = root.querySelector('canvas');
        this.#onVisibility = () => {
            this.#visible = document.visibilityState !== 'hidden';
            this.#schedule();
        };
        this.#intersection = new IntersectionObserver((entries) => {
            this.#inView = entries[entries.length - 1].isIntersecting;
            this.#schedule();
        });
        this.#resize = new ResizeObserver(() => this.#sharpen());
    }

    connectedCallback() {
        document.addEventListener('visibilitychange', this.#onVisibility);
        this.#onVisibility();
        this.#intersection.observe(this);
        if (this.hasAttribute('autoplay')) this.#wanted = true;
        this.#load();
    }

    disconnectedCallback() {
        document.removeEventListener('visibilitychange', this.#onVisibility);
        this.#intersection.disconnect();
        this.#resize.disconnect();
        this.#generation++;
        this.#close();
    }

    attributeChangedCallback(name, before, after) {
        if (before === after || !this.isConnected) return;
        if (name === 'loop') return this.#player?.post({ loop: this.loop });
        if (name === 'rate' && this.#player && this.#size) {
            // The scene's times are counted at the rate too: the show starts again at it.
            this.#frame = 1;
            return this.#player.post({ rate: this.rate });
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

    // The frame shown (0 before the first), whether it plays, and the failure that stopped it.
    get frame() { return this.#frame; }
    get playing() { return this.#wanted; }
    get error() { return this.#error; }
    // Resolves once the show is open and its first frame drawn; rejects with the load's failure.
    get ready() { return this.#loading ?? this.#load(); }
    // The canvas the show is drawn into. Its pixels are the player's (a worker's where the browser lets
    // a canvas be drawn from one): imageData() reads them.
    get canvas() { return this.#canvas; }

    // Resolves to the pixels shown, as ImageData, once the player has drawn what was asked of it before.
    async imageData() {
        await this.ready;
        const id = ++this.#asked;
        return new Promise((resolve, reject) => {
            this.#images.set(id, { resolve, reject });
            this.#player.post({ image: id });
        });
    }

    // Plays from the frame shown; a show that has ended starts again, as a video does.
    play() {
        this.#wanted = true;
        this.#player?.post({ playing: true });
        this.#schedule();
        this.dispatchEvent(new Event('play'));
    }

    // Stops at the frame shown; the pause event comes once the player has stopped, with frame the one
    // it stopped at.
    pause() {
        this.#wanted = false;
        this.#schedule();
        if (this.#player) this.#player.post({ playing: false });
        else this.dispatchEvent(new Event('pause'));
    }

    // Shows frame n (1 the first): played from the start again to reach an earlier one, on from here to
    // a later one.
    seek(n) {
        if (!this.#player || !this.#size) return;
        this.#frame = Math.max(1, Math.floor(Number(n)) || 1);
        this.#player.post({ seek: this.#frame });
    }

    #load() {
        const generation = ++this.#generation;
        this.#close();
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
            const [wasm, toml, stripBytes, fonts, files] = await Promise.all([
                kelvra(),
                src ? fetched(url(src), 'text') : null,
                strip ? fetched(url(strip)) : undefined,
                named(fontUrls),
                named(fileUrls),
            ]);
            if (generation !== this.#generation) return;
            const name = src ? decodeURIComponent(new URL(url(src)).pathname.split('/').pop() || 'scene.toml') : undefined;
            const options = { strip: stripBytes, fonts, files, name, seed: this.#seed(), rate: this.rate };
            // A canvas handed to a worker stays its: each show gets a fresh one.
            const canvas = document.createElement('canvas');
            canvas.setAttribute('part', 'canvas');
            canvas.width = canvas.height = 0;
            this.#canvas.replaceWith(canvas);
            this.#canvas = canvas;
            await new Promise((resolve, reject) => {
                const receive = (message) => {
                    if (generation !== this.#generation) return;
                    if (message.opened) {
                        this.#size = message.opened;
                        this.#frame = message.frame;
                        this.#resize.observe(canvas);
                        resolve();
                    } else if (message.error !== undefined && message.opening && !this.#size) {
                        reject(new Error(message.error));
                    } else {
                        this.#heard(message);
                    }
                };
                startPlayer(canvas, receive).then((player) => {
                    if (generation !== this.#generation) return player.close();
                    this.#player = player;
                    this.#running = null;
                    player.open({ wasm, toml, options, playing: this.#wanted, loop: this.loop });
                    this.#schedule();
                }, reject);
            });
            this.dispatchEvent(new Event('load'));
        })().catch((failure) => {
            if (generation !== this.#generation) return;
            this.#fail(failure);
            throw failure;
        });
        // A failure is reported by the event; the promise is for those who wait on ready.
        this.#loading.catch(() => {});
        return this.#loading;
    }

    // What the player says while it plays.
    #heard(message) {
        if (message.frame !== undefined) this.#frame = message.frame;
        if (message.ended) {
            if (!message.playing) this.#wanted = false;
            this.dispatchEvent(new Event('ended'));
        } else if (message.paused) {
            this.dispatchEvent(new Event('pause'));
        } else if (message.image) {
            this.#images.get(message.id)?.resolve(message.image);
            this.#images.delete(message.id);
        } else if (message.error !== undefined) {
            // A frame that failed: the show stops where it was.
            this.#wanted = false;
            this.#fail(new Error(message.error));
        }
    }

    #fail(failure) {
        this.#error = failure;
        console.error(failure.message);
        this.dispatchEvent(new ErrorEvent('error', { message: failure.message, error: failure }));
    }

    #close() {
        // What was asked of the player closed will not come.
        this.#images.forEach(({ reject }) => reject(new Error('kelvra-show: the show was closed before its pixels came')));
        this.#images.clear();
        this.#player?.close();
        this.#player = null;
        this.#size = null;
        this.#frame = 0;
        this.#resize.unobserve(this.#canvas);
    }

    #seed() {
        const seed = this.getAttribute('seed');
        return seed === null ? undefined : Number(seed);
    }

    // Sharp where the canvas is drawn at a whole number of device pixels to a pixel, smooth between.
    #sharpen() {
        if (!this.#size) return;
        const width = this.#canvas.getBoundingClientRect().width * (window.devicePixelRatio || 1);
        const factor = width / this.#size.width;
        this.#canvas.classList.toggle('sharp', Math.abs(factor - Math.round(factor)) < 0.01 && factor >= 1);
    }

    // Tells the player whether the show can be seen, so that it rests while the page is hidden or the
    // element scrolled out of view.
    #schedule() {
        const running = this.#wanted && this.#visible && this.#inView && this.isConnected;
        if (!this.#player || running === this.#running) return;
        this.#running = running;
        this.#player.post({ running });
    }
}

if (!customElements.get('kelvra-show')) customElements.define('kelvra-show', KelvraShowElement);
