// The web player in Debian's Chromium, headless, from a server on 127.0.0.1: the module's frames against
// the native library's, its errors, and the <kelvra-show> element drawing, seeking, pausing, resting out of
// view and while the page is hidden, ending and looping.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { dejaVuSans, fnv1aSource, launchChromium, nativeSums, scenesDir, serve, stripFile, webDir } from './support.mjs';

let server, browser;
before(async () => {
    server = await serve({ '': webDir, failing: webDir, scenes: scenesDir, fonts: path.dirname(dejaVuSans) }, {
        '/blank.html': '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><body></body>',
        '/scenes/short.toml': '[[line]]\nx = 0\ny = 0\ntext = "ab"\neffect = "typewriter"\n',
        // A line typed, then held still for a second and a half.
        '/scenes/hold.toml': 'width = 200\nheight = 48\n[[line]]\nx = 0\ny = 0\ntext = "Hold"\neffect = "typewriter"\nhold = 1.5\n',
        '/scenes/broken.toml': '[[line]]\nx = 0\ny = 0\ntext = "a"\neffect = "typewritter"\n',
        // The package with an engine whose built-in show fails at its 31st frame, as one that runs out
        // of memory would.
        '/failing/kelvra.mjs': `import { loadKelvra as load } from '/kelvra.mjs';
            export * from '/kelvra.mjs';
            export async function loadKelvra(options) {
                const kelvra = await load(options);
                const open = kelvra.openBuiltin.bind(kelvra);
                kelvra.openBuiltin = (given) => {
                    const show = open(given);
                    const frame = show.frame.bind(show);
                    show.frame = () => {
                        if (show.position >= 30) throw new Error('kelvra: error: no memory for the frame');
                        return frame();
                    };
                    return show;
                };
                return kelvra;
            }`,
    });
    browser = await launchChromium();
});
after(async () => {
    await browser?.close();
    await server?.close();
});

// A page of the server with the checksum function and, where given, body HTML with the element's module
// (the package's, or module); page errors fail the test.
async function openPage(body = '', module = '/kelvra-show.mjs') {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${server.url}/blank.html`);
    await page.addScriptTag({ content: `window.fnv1a = ${fnv1aSource};` });
    if (body) {
        await page.setContent(`<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">
            <script type="module" src="${server.url}${module}"></script>${body}`);
        await page.addScriptTag({ content: `window.fnv1a = ${fnv1aSource};` });
    }
    page.errors = errors;
    return page;
}

describe('the module in Chromium', () => {
    const cases = [
        { name: 'strip scene, seed 7', scene: 'strip.toml', font: stripFile, seed: 7, frames: 1600,
          options: { strip: '/Font.bmp' } },
        { name: 'TrueType scene by family, transparent', scene: 'truetype.toml', font: '-', seed: 7, frames: 520,
          options: { fonts: { 'DejaVu Sans': '/fonts/DejaVuSans.ttf' } } },
    ];
    for (const c of cases) {
        test(`frames equal the native library's: ${c.name}`, async () => {
            const native = await nativeSums(c.scene, c.font, c.seed, c.frames);
            const page = await openPage();
            const sums = await page.evaluate(async ({ scene, seed, frames, options }) => {
                const { loadKelvra } = await import('/kelvra.mjs');
                const bytes = async (url) => new Uint8Array(await (await fetch(url)).arrayBuffer());
                const kelvra = await loadKelvra();
                const fonts = {};
                for (const [family, url] of Object.entries(options.fonts ?? {})) fonts[family] = await bytes(url);
                const show = kelvra.openScene(await (await fetch(`/scenes/${scene}`)).text(),
                    { strip: options.strip && await bytes(options.strip), fonts, seed });
                const sums = [];
                for (let i = 0; i < frames; i++) sums.push(`${fnv1a(show.frame())} ${show.ended ? 1 : 0}`);
                show.free();
                return sums;
            }, c);
            assert.deepEqual(sums, native);
            assert.deepEqual(page.errors, []);
            await page.close();
        });
    }

    test('errors are thrown as Error with the library\'s message', async () => {
        const page = await openPage();
        const caught = await page.evaluate(async () => {
            const { loadKelvra } = await import('/kelvra.mjs');
            const kelvra = await loadKelvra();
            const attempt = (work) => {
                try { work(); } catch (error) { return { isError: error instanceof Error, message: error.message }; }
                return null;
            };
            return {
                scene: attempt(() => kelvra.openScene('[[line]]\nx = 0\ny = 0\ntext = "a"\neffect = "typewritter"\n')),
                strip: attempt(() => kelvra.openBuiltin({ strip: new Uint8Array([66, 77, 1, 2, 3]) })),
                wasm: await loadKelvra({ wasm: '/no-such.wasm' }).then(() => null,
                    (error) => ({ isError: error instanceof Error, message: error.message })),
            };
        });
        assert.deepEqual(caught.scene, { isError: true, message:
            'scene.toml:5:10: error: unknown effect "typewritter"; did you mean "typewriter"?\n' +
            '    5 | effect = "typewritter"\n      |          ^~~~~~~~~~~~~' });
        assert.equal(caught.strip.isError, true);
        assert.match(caught.strip.message, /Font\.bmp/);
        assert.equal(caught.wasm.isError, true);
        assert.match(caught.wasm.message, /no-such\.wasm: 404/);
        await page.close();
    });
});

describe('the <kelvra-show> element', () => {
    // Waits for n animation frames of the page.
    const refreshes = (page, n) => page.evaluate((n) => new Promise((done) => {
        const next = () => (n-- > 0 ? requestAnimationFrame(next) : done());
        next();
    }), n);
    // The checksum of the pixels the element shows.
    const canvasSum = (page, selector) => page.evaluate((selector) =>
        document.querySelector(selector).imageData().then((image) => fnv1a(image.data)), selector);

    // Where the player draws: in a worker, or in the page where a canvas cannot be handed to one.
    const placements = [
        { name: 'in a worker', before: '', worker: true },
        { name: 'in the page, where a canvas cannot go to a worker', worker: false,
          before: '<script>delete HTMLCanvasElement.prototype.transferControlToOffscreen;</script>' },
    ];
    for (const placement of placements) test(`draws the scene's frames at its size, seeks, plays and pauses: ${placement.name}`, async () => {
        const native = (await nativeSums('strip.toml', stripFile, 7, 200)).map((line) => line.split(' ')[0]);
        const page = await openPage(`${placement.before}<kelvra-show id="s" src="/scenes/strip.toml" strip="/Font.bmp" seed="7"></kelvra-show>`);
        await page.evaluate(() => customElements.whenDefined('kelvra-show').then(() => document.getElementById('s').ready));
        // A canvas handed to a worker has no context in the page.
        const inWorker = await page.evaluate(() => {
            try {
                return document.getElementById('s').canvas.getContext('2d') === null;
            } catch {
                return true;
            }
        });
        assert.equal(inWorker, placement.worker);
        const size = await page.evaluate(async () => {
            const image = await document.getElementById('s').imageData();
            return [image.width, image.height, document.getElementById('s').frame];
        });
        // Without autoplay the first frame is drawn and the show waits.
        assert.deepEqual(size, [480, 200, 1]);
        assert.equal(await canvasSum(page, '#s'), native[0]);
        await refreshes(page, 5);
        assert.equal(await page.evaluate(() => document.getElementById('s').frame), 1);

        await page.evaluate(() => document.getElementById('s').seek(120));
        assert.equal(await page.evaluate(() => document.getElementById('s').frame), 120);
        assert.equal(await canvasSum(page, '#s'), native[119]);
        // Back to an earlier frame: played again from the start.
        await page.evaluate(() => document.getElementById('s').seek(30));
        assert.equal(await canvasSum(page, '#s'), native[29]);

        await page.evaluate(() => document.getElementById('s').play());
        await page.waitForFunction(() => document.getElementById('s').frame >= 40);
        // The pause event comes once the player has stopped, at the frame it stopped at.
        const paused = await page.evaluate(() => new Promise((done) => {
            const s = document.getElementById('s');
            s.addEventListener('pause', () => done(s.frame), { once: true });
            s.pause();
        }));
        await refreshes(page, 10);
        assert.equal(await page.evaluate(() => document.getElementById('s').frame), paused);
        assert.equal(await canvasSum(page, '#s'), native[paused - 1]);
        assert.deepEqual(page.errors, []);
        await page.close();
    });

    test('rests while scrolled out of view and while the page is hidden', async () => {
        const page = await openPage(`<kelvra-show id="s" strip="/Font.bmp" autoplay></kelvra-show>
            <div style="height: 5000px"></div>`);
        await page.waitForFunction(() => document.getElementById('s')?.frame >= 5);
        const frameAfter = async (work) => {
            await page.evaluate(work);
            // The observers report on the next refreshes; then the count must stand still.
            await refreshes(page, 3);
            const before = await page.evaluate(() => document.getElementById('s').frame);
            await refreshes(page, 10);
            return [before, await page.evaluate(() => document.getElementById('s').frame)];
        };
        const [outBefore, outAfter] = await frameAfter(() => window.scrollTo(0, 4000));
        assert.equal(outAfter, outBefore, 'out of view it rests');
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.waitForFunction((n) => document.getElementById('s').frame > n, outAfter);

        const [hiddenBefore, hiddenAfter] = await frameAfter(() => {
            Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
        });
        assert.equal(hiddenAfter, hiddenBefore, 'hidden it rests');
        await page.evaluate(() => {
            Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
            document.dispatchEvent(new Event('visibilitychange'));
        });
        await page.waitForFunction((n) => document.getElementById('s').frame > n, hiddenAfter);
        assert.deepEqual(page.errors, []);
        await page.close();
    });

    test('sleeps through a still stretch: its frame stands and then moves on by the frames slept through', async () => {
        const page = await openPage('<kelvra-show id="h" src="/scenes/hold.toml" strip="/Font.bmp" autoplay></kelvra-show>');
        await page.evaluate(() => customElements.whenDefined('kelvra-show').then(() => document.getElementById('h').ready));
        // The frame the element says at each of the page's refreshes, over the hold.
        const frames = await page.evaluate(() => new Promise((done) => {
            const element = document.getElementById('h');
            const seen = [];
            const sample = () => {
                seen.push(element.frame);
                if (seen.length < 150 && element.playing) requestAnimationFrame(sample);
                else done(seen);
            };
            sample();
        }));
        const steps = frames.slice(1).map((frame, i) => frame - frames[i]);
        assert.ok(steps.every((step) => step >= 0), 'the frame never goes back');
        // Drawing every refresh, it moves by one a refresh; resting, by the frames of a whole rest at once.
        assert.ok(Math.max(...steps) >= 10, `the largest step is ${Math.max(...steps)}`);
        assert.ok(frames[frames.length - 1] >= 60, `it plays on: frame ${frames[frames.length - 1]}`);
        assert.deepEqual(page.errors, []);
        await page.close();
    });

    test('ends with an ended event, and plays again from the start when it loops', async () => {
        const page = await openPage(`<kelvra-show id="once" src="/scenes/short.toml" strip="/Font.bmp" autoplay></kelvra-show>
            <kelvra-show id="again" src="/scenes/short.toml" strip="/Font.bmp" loop autoplay></kelvra-show>`);
        await page.evaluate(() => {
            window.ends = { once: 0, again: 0 };
            for (const id of ['once', 'again'])
                document.getElementById(id).addEventListener('ended', () => window.ends[id]++);
        });
        await page.waitForFunction(() => window.ends.again >= 2);
        const state = await page.evaluate(() => ({
            ends: window.ends.once,
            playing: document.getElementById('once').playing,
            frame: document.getElementById('once').frame,
            loops: document.getElementById('again').playing,
        }));
        // "ab" typed: each letter waits 4 frames and takes one more, so the show ends after its frame 10.
        assert.deepEqual(state, { ends: 1, playing: false, frame: 10, loops: true });
        await page.close();
    });

    test('a transparent scene leaves the page showing through; a font comes from a font-family attribute', async () => {
        const page = await openPage(`<kelvra-show id="t" src="/scenes/truetype.toml" seed="7"
            font-dejavu-sans="/fonts/DejaVuSans.ttf"></kelvra-show>`);
        await page.evaluate(() => customElements.whenDefined('kelvra-show').then(() => document.getElementById('t').ready));
        await page.evaluate(() => document.getElementById('t').seek(200));
        const alphas = await page.evaluate(async () => {
            const { width, height, data } = await document.getElementById('t').imageData();
            const counts = { clear: 0, partial: 0, opaque: 0 };
            for (let i = 3; i < data.length; i += 4)
                counts[data[i] === 0 ? 'clear' : data[i] === 255 ? 'opaque' : 'partial']++;
            return [width, height, counts];
        });
        const [width, height, counts] = alphas;
        assert.deepEqual([width, height], [400, 120]);
        assert.ok(counts.clear > width * height / 2, 'most of the canvas is clear');
        assert.ok(counts.partial > 100, 'the letters\' edges are partly covered');
        assert.ok(counts.opaque > 100, 'their insides are opaque');
        await page.close();
    });

    test('a scene that cannot open fires an error event with the library\'s message', async () => {
        const page = await openPage('<kelvra-show id="b" src="/scenes/broken.toml" strip="/Font.bmp" autoplay></kelvra-show>');
        const message = await page.evaluate(() => customElements.whenDefined('kelvra-show').then(() => {
            const element = document.getElementById('b');
            return element.ready.then(() => 'opened', () => element.error.message);
        }));
        assert.match(message, /^broken\.toml:5:10: error: unknown effect "typewritter"/);
        await page.close();
    });

    test('a frame that fails stops the show with an error event carrying the library\'s message', { timeout: 60000 }, async () => {
        const page = await openPage('<kelvra-show id="f" strip="/Font.bmp" autoplay></kelvra-show>', '/failing/kelvra-show.mjs');
        const failed = await page.evaluate(() => customElements.whenDefined('kelvra-show').then(() => new Promise((done) => {
            const element = document.getElementById('f');
            element.addEventListener('error', (event) => done({
                message: event.message, isErrorEvent: event instanceof ErrorEvent, error: element.error?.message,
                playing: element.playing, frame: element.frame,
            }));
        })));
        assert.deepEqual(failed, { message: 'kelvra: error: no memory for the frame', isErrorEvent: true,
            error: 'kelvra: error: no memory for the frame', playing: false, frame: 30 });
        await refreshes(page, 10);
        assert.equal(await page.evaluate(() => document.getElementById('f').frame), 30, 'it stays stopped');
        await page.close();
    });
});
