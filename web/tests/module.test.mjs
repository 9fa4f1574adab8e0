// The web module in node: its frames against the native library's, its errors against the native
// library's messages, the fonts a page gives by family, and the frame clock that paces the element.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, test, before, after } from 'node:test';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { dejaVuSans, fnv1a, frameSums, nativeSums, scenesDir, stripFile, webDir } from './support.mjs';

const { loadKelvra, FrameClock, Player } = await import(pathToFileURL(path.join(webDir, 'kelvra.mjs')).href);

let kelvra, strip, dejaVu;
before(async () => {
    kelvra = await loadKelvra();
    strip = await readFile(stripFile);
    dejaVu = await readFile(dejaVuSans);
});

// Each frame's checksum and whether the show had ended after it, as frame_sums prints them.
function webSums(show, frames) {
    const sums = [];
    for (let i = 0; i < frames; i++) sums.push(`${fnv1a(show.frame())} ${show.ended ? 1 : 0}`);
    return sums;
}

describe('frames equal the native library\'s', () => {
    const cases = [
        // The built-in show, as far as all seven lines standing and leaving.
        { name: 'built-in show', scene: '--builtin', font: stripFile, seed: 1251, frames: 1300,
          open: () => kelvra.openBuiltin({ strip }) },
        // Every effect of a glyph strip scene, the random ones under another seed, past its end.
        { name: 'strip scene, seed 7', scene: 'strip.toml', font: stripFile, seed: 7, frames: 1600,
          open: async () => kelvra.openScene(await readFile(path.join(scenesDir, 'strip.toml'), 'utf8'), { strip, seed: 7 }) },
        // A TrueType family over a transparent background: coverage as alpha, the family from the page.
        { name: 'TrueType scene by family, transparent', scene: 'truetype.toml', font: '-', seed: 7, frames: 520,
          open: async () => kelvra.openScene(await readFile(path.join(scenesDir, 'truetype.toml'), 'utf8'),
              { fonts: { 'DejaVu Sans': dejaVu }, seed: 7 }) },
    ];
    for (const c of cases) {
        test(c.name, async () => {
            const native = await nativeSums(c.scene, c.font, c.seed, c.frames);
            const show = await c.open();
            try {
                assert.deepEqual(webSums(show, c.frames), native);
            } finally {
                show.free();
            }
        });
    }
});

test('seek, pixels and start reach the native library\'s frames', async () => {
    const native = (await nativeSums('strip.toml', stripFile, 7, 400)).map((line) => line.split(' ')[0]);
    const show = kelvra.openScene(await readFile(path.join(scenesDir, 'strip.toml'), 'utf8'), { strip, seed: 7 });
    try {
        const cases = [
            { name: 'ahead', to: 300 },
            { name: 'back', to: 120 },
            { name: 'to the first', to: 1 },
        ];
        for (const c of cases) {
            show.seek(c.to);
            assert.equal(show.position, c.to, c.name);
            assert.equal(fnv1a(show.pixels()), native[c.to - 1], `${c.name}: the frame seeked to`);
            assert.equal(fnv1a(show.frame()), native[c.to], `${c.name}: the frame after it`);
        }
        show.start();
        assert.equal(fnv1a(show.frame()), native[0], 'started again');
        assert.deepEqual(show.changed, { x: 0, y: 0, width: 480, height: 200 }, 'the first frame changes all of it');
    } finally {
        show.free();
    }
});

describe('errors are thrown with the library\'s messages', () => {
    let folder;
    before(async () => { folder = await mkdtemp(path.join(tmpdir(), 'kelvra-web-')); });
    after(() => rm(folder, { recursive: true, force: true }));

    // The native library's message for the scene text, read from a file of the same name.
    async function native(name, toml) {
        await writeFile(path.join(folder, name), toml);
        const failure = await promisify(execFile)(frameSums, [name, stripFile, '1', '1'], { cwd: folder })
            .then(() => null, (error) => error);
        assert.ok(failure, `${name} opened natively`);
        return failure.stderr.trim();
    }

    const cases = [
        { name: 'misspelt effect', file: 'show.toml', toml: '[[line]]\nx = 0\ny = 0\ntext = "a"\neffect = "typewritter"\n' },
        { name: 'TOML syntax', file: 'scene.toml', toml: '[[line]]\nx = 0\ny = = 0\n' },
        { name: 'line without a text', file: 'scene.toml', toml: '[[line]]\nx = 0\ny = 0\neffect = "typewriter"\n' },
        { name: 'letter without a Windows-1251 code', file: 'scene.toml', toml: '[[line]]\nx = 0\ny = 0\ntext = "日本"\neffect = "typewriter"\n' },
    ];
    for (const c of cases) {
        test(c.name, async () => {
            const message = await native(c.file, c.toml);
            assert.match(message, new RegExp(`^${c.file}:\\d+:\\d+: error: `));
            assert.throws(() => kelvra.openScene(c.toml, { strip, name: c.file }),
                (error) => error instanceof Error && error.message === message);
        });
    }

    test('a family no font was given for names the fonts given', () => {
        const toml = '[font]\nfamily = "Liberation Serif"\n[[line]]\nx = 0\ny = 0\ntext = "a"\neffect = "typewriter"\n';
        assert.throws(() => kelvra.openScene(toml, { fonts: { 'DejaVu Sans': dejaVu, 'Sans Two': dejaVu } }),
            /^Error: scene\.toml:2:10: error: no font was given for the family "Liberation Serif"; the fonts given are "DejaVu Sans", "Sans Two"/);
        // The table is emptied after each open: the next show does not find the fonts of the one before.
        assert.throws(() => kelvra.openScene(toml.replace('Liberation Serif', 'DejaVu Sans')),
            /no font was given for the family "DejaVu Sans"; none was given at all/);
    });

    test('the built-in show without a strip says what is missing', () => {
        assert.throws(() => kelvra.openBuiltin(), /Font\.bmp/);
    });

    test('a freed show refuses to draw, and bad arguments are refused before the engine sees them', () => {
        const show = kelvra.openBuiltin({ strip });
        show.free();
        show.free();
        assert.throws(() => show.frame(), /the show was freed/);
        assert.throws(() => kelvra.openScene('', { strip: 'Font.bmp' }), TypeError);
        assert.throws(() => kelvra.openScene('', { name: '../scene.toml' }), /not a plain file name/);
        assert.throws(() => kelvra.openScene(42), TypeError);
    });
});

describe('frame clock', () => {
    // The frames each refresh draws over ten seconds of refreshes every interval milliseconds, with
    // jitter added to each refresh's time in turn.
    function framesPerRefresh(rate, interval, jitter = [0]) {
        const clock = new FrameClock(rate);
        const counts = [];
        for (let i = 0; i * interval < 10000; i++) counts.push(clock.due(1000 + i * interval + jitter[i % jitter.length]));
        return counts;
    }
    const sum = (counts) => counts.reduce((a, b) => a + b, 0);

    // The first refresh draws the first frame; after it, each draws the frames listed (never more).
    const cases = [
        { name: '60 Hz screen, 60 frames a second: one each', rate: 60, interval: 1000 / 60, each: [1] },
        { name: '60 Hz screen whose refreshes jitter by 3 ms: still one each', rate: 60, interval: 1000 / 60, jitter: [0, 3, -3, 2, -2], each: [1] },
        { name: '144 Hz screen: never two at once', rate: 60, interval: 1000 / 144, each: [0, 1] },
        { name: '30 Hz screen: two each', rate: 60, interval: 1000 / 30, each: [2] },
        { name: '120 Hz screen, 24 frames a second', rate: 24, interval: 1000 / 120, each: [0, 1] },
    ];
    for (const c of cases) {
        test(c.name, () => {
            const counts = framesPerRefresh(c.rate, c.interval, c.jitter);
            assert.equal(counts[0], 1, 'the first refresh draws a frame');
            assert.deepEqual([...new Set(counts.slice(1))].sort(), c.each);
            // Ten seconds are ten seconds of frames at the rate, whatever the refresh rate (the frame due
            // half a period after the last refresh may be drawn with it).
            assert.ok(Math.abs(sum(counts) - 10 * c.rate) <= 1, `${sum(counts)} frames in 10 s at ${c.rate} a second`);
        });
    }

    test('a stall draws one frame, not all it missed, and a reset does not count the time between', () => {
        const clock = new FrameClock(60);
        assert.equal(clock.due(0), 1);
        assert.equal(clock.due(5000), 1);
        assert.equal(clock.due(5000 + 1000 / 60), 1);
        clock.reset();
        assert.equal(clock.due(9000), 1);
        assert.equal(clock.due(9001), 0);
        assert.throws(() => { clock.rate = 0; }, RangeError);
    });
});

describe('player', () => {
    // Two lines that type, hold still for a second and a half and fade, the second after the first: long
    // stretches in which no frame changes anything.
    const still = 'width = 200\nheight = 48\n' +
        '[[line]]\nx = 0\ny = 0\ntext = "Hold"\neffect = "typewriter"\nthen = "fade out"\nhold = 1.5\n' +
        '[[line]]\nx = 0\ny = 16\ntext = "on"\neffect = "typewriter"\nhold = 1.5\nat = 2.5\n';

    // A canvas the frames are put on in part, as putImageData does with a dirty rectangle.
    function canvasOf(width, height) {
        const pixels = new Uint8Array(width * height * 4);
        return {
            pixels,
            put(frame, box) {
                for (let y = box.y; y < box.y + box.height; y++) {
                    const row = (y * width + box.x) * 4;
                    pixels.set(frame.subarray(row, row + box.width * 4), row);
                }
            },
        };
    }

    // The show as the element played it before it could rest: every refresh asks the clock, draws the
    // frames due and puts what they changed. Returns, for each refresh until the show has ended, the
    // frame shown and the canvas's checksum; pause = [refresh, refreshes] rests that long from that one.
    function everyRefresh(show, times, pause) {
        const clock = new FrameClock(60);
        const canvas = canvasOf(show.width, show.height);
        canvas.put(show.frame(), show.changed);
        const seen = [];
        for (const [i, now] of times.entries()) {
            if (pause && i >= pause[0] && i < pause[0] + pause[1]) {
                clock.reset();
                seen.push(seen[seen.length - 1]);
                continue;
            }
            for (let due = clock.due(now); due > 0 && !show.ended; due--) {
                const frame = show.frame();
                if (show.changed) canvas.put(frame, show.changed);
            }
            seen.push({ frame: show.position, picture: fnv1a(canvas.pixels) });
            if (show.ended) break;
        }
        return seen;
    }

    // The same through Player, woken only when it asks: at the next refresh, or from the refresh after a
    // timer set two refreshes before the time it gives. Returns what everyRefresh does, the frame only at
    // the refreshes it was woken at (in a still stretch it says the frame the stretch began with), and
    // how many those were.
    function whenAsked(show, times, interval, pause) {
        const canvas = canvasOf(show.width, show.height);
        const player = new Player(show, { present: (frame, box) => canvas.put(frame, box) });
        player.first();
        player.playing = true;
        const seen = [];
        let wake = 0;
        let woken = 0;
        for (const [i, now] of times.entries()) {
            if (pause && i === pause[0]) player.rest(times[i - 1]);
            if (pause && i >= pause[0] && i < pause[0] + pause[1]) {
                seen.push(seen[seen.length - 1]);
                wake = 0;
                continue;
            }
            const wakes = wake !== null && (wake === 0 || now >= wake - 2 * interval);
            if (wakes) {
                woken++;
                wake = player.tick(now);
            }
            seen.push({ frame: wakes ? player.frame : undefined, picture: fnv1a(canvas.pixels) });
            if (wake === null) break;
        }
        return { seen, woken };
    }

    const cases = [
        { name: '60 Hz', interval: 1000 / 60 },
        { name: '60 Hz whose refreshes jitter by 3 ms', interval: 1000 / 60, jitter: [0, 3, -3, 2, -2] },
        { name: '144 Hz', interval: 1000 / 144 },
        { name: '30 Hz', interval: 1000 / 30 },
        { name: '60 Hz, paused for a second in a still stretch', interval: 1000 / 60, pause: [100, 60] },
    ];
    for (const c of cases) {
        test(`shows the frame each refresh would show, waking only for changes: ${c.name}`, () => {
            const times = [];
            for (let i = 0; i * c.interval < 8000; i++)
                times.push(1000 + i * c.interval + (c.jitter ? c.jitter[i % c.jitter.length] : 0));
            const shows = [0, 1].map(() => kelvra.openScene(still, { strip }));
            try {
                const expected = everyRefresh(shows[0], times, c.pause);
                const { seen, woken } = whenAsked(shows[1], times, c.interval, c.pause);
                assert.deepEqual(seen.map((s, i) => ({ frame: s.frame ?? expected[i]?.frame, picture: s.picture })), expected);
                // The holds are more than half the show: it sleeps through most of their refreshes.
                assert.ok(woken < expected.length * 0.7, `woken at ${woken} of ${expected.length} refreshes`);
            } finally {
                shows.forEach((show) => show.free());
            }
        });
    }
});
