// The player behind one <kelvra-show>: opens the element's show and plays it onto its canvas, driven by
// the element's messages. It runs in a worker of its own, drawing into the canvas handed over as an
// OffscreenCanvas, so that frames are drawn and handed to the compositor without waking the page's main
// thread; where a browser cannot hand a canvas to a worker, the element runs it in the page instead, over
// a MessageChannel, with the same messages.
//
// From the element: { open: { wasm, toml, options, playing, running, loop }, canvas }, then any of
// { playing }, { running } (the page is shown and the element in view), { loop }, { seek: n },
// { rate: hz }, { image: id } and { close: true }.
// To the element: { opened: { width, height }, frame }, { frame }, { ended: true, frame, playing },
// { paused: true, frame }, { image: ImageData, id, frame } and { error: message, opening }.
import { loadKelvra, Player } from './kelvra.mjs';

// Requests a refresh this long before a held frame comes due, in refreshes: a timer may fire late, and
// the refresh that shows the frame must already be asked for when it begins.
const WakeEarly = 2;

export function playOn(port, pageCanvas = null) {
    let player = null;
    let context = null;
    let image = null; // an ImageData over the show's pixels, made again when the module's memory grows
    let running = false;
    let request = 0;
    let timer = 0;
    let reported = -1;
    let lastRefresh = null;
    let refresh = 1000 / 60; // the display's refresh period, as measured between refreshes

    const post = (message) => port.postMessage(message);
    const report = () => {
        if (player.frame === reported) return;
        reported = player.frame;
        post({ frame: reported });
    };

    function present(pixels, box) {
        if (image?.data.buffer !== pixels.buffer || image.data.byteOffset !== pixels.byteOffset)
            image = new ImageData(pixels, player.show.width, player.show.height);
        context.putImageData(image, 0, 0, box.x, box.y, box.width, box.height);
    }

    function stopAsking() {
        if (request) cancelAnimationFrame(request);
        if (timer) clearTimeout(timer);
        request = timer = 0;
        lastRefresh = null;
    }

    // Asks for the refresh the player wants: the next one, or one just before a held frame's time.
    function plan(wake) {
        stopAsking();
        if (wake === null) return;
        const sleep = wake - performance.now() - WakeEarly * refresh;
        if (sleep <= 0) request = requestAnimationFrame(tick);
        else timer = setTimeout(() => { timer = 0; request = requestAnimationFrame(tick); }, sleep);
    }

    // Plays while the element wants it to and it can be seen; rests otherwise. A show sent elsewhere
    // (fresh: a seek, a new rate, played again) wants the next refresh, not the one a rest was timed for.
    function schedule(fresh = false) {
        if (player?.playing && running) {
            if (fresh || (!request && !timer)) plan(0);
            return;
        }
        stopAsking();
        player?.rest(performance.now());
    }

    function tick(now) {
        request = 0;
        if (lastRefresh !== null && now > lastRefresh) refresh = Math.min(now - lastRefresh, 1000 / 30);
        lastRefresh = now;
        failing(() => {
            const wake = player.tick(now);
            report();
            // The next refresh after a rest is not one period after this one.
            if (wake !== 0) lastRefresh = null;
            plan(wake);
        });
    }

    // A failure while playing stops the show and is reported; the element fires its error event.
    async function failing(work, opening = false) {
        try {
            await work();
        } catch (failure) {
            stopAsking();
            if (player) player.playing = false;
            post({ error: failure?.message ?? String(failure), opening });
        }
    }

    async function open({ wasm, toml, options, playing, loop }, canvas) {
        await failing(async () => {
            const kelvra = await loadKelvra({ wasm });
            const show = toml === null ? kelvra.openBuiltin(options) : kelvra.openScene(toml, options);
            player = new Player(show, {
                rate: options.rate, present,
                ended: () => post({ ended: true, frame: player.frame, playing: player.playing }),
            });
            player.loop = loop;
            canvas.width = show.width;
            canvas.height = show.height;
            context = canvas.getContext('2d');
            player.first();
            player.playing = playing && !show.ended;
            reported = player.frame;
            post({ opened: { width: show.width, height: show.height }, frame: reported });
            schedule();
        }, true);
    }

    const handlers = {
        open: (message) => open(message.open, message.canvas ?? pageCanvas),
        running: ({ running: value }) => { running = value; },
        loop: ({ loop }) => { player.loop = loop; },
        playing: ({ playing }) => {
            if (playing) {
                // A show that has ended starts again, as a video does.
                if (player.show.ended && !player.playing) player.start();
                player.playing = true;
                return;
            }
            player.playing = false;
            schedule();
            post({ paused: true, frame: player.frame });
        },
        seek: ({ seek }) => player.seek(seek),
        rate: ({ rate }) => player.setRate(rate),
        image: ({ image: id }) => {
            const shown = context.getImageData(0, 0, player.show.width, player.show.height);
            port.postMessage({ image: shown, id, frame: player.frame }, [shown.data.buffer]);
        },
        close: () => {
            stopAsking();
            player?.show.free();
            player = null;
            port.onmessage = null;
        },
    };

    // One message after another: those that come while the show opens wait for it.
    let queue = Promise.resolve();
    port.onmessage = ({ data }) => {
        queue = queue.then(async () => {
            const name = Object.keys(data).find((key) => key in handlers);
            // Messages for a show that could not open have nothing to act on.
            if (!player && !['open', 'close', 'running'].includes(name)) return;
            await failing(() => handlers[name](data));
            if (player) {
                report();
                schedule(['seek', 'rate', 'playing'].includes(name));
            }
        });
    };
}

// Started as a worker: the element's messages come to the worker itself.
if (typeof WorkerGlobalScope === 'function' && self instanceof WorkerGlobalScope) playOn(self);
