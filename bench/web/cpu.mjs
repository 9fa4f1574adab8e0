// The CPU Chromium spends playing the built-in lines: the web player's <kelvra-show> beside the same lines as
// per-letter CSS animations, at the show's size and on a 1920 × 1080 canvas, in Debian's Chromium with a
// window on the X server in DISPLAY. Each page gets a fresh browser; the pages take turns, RUNS times, so
// that each meets the same load. Prints, for each page, the share of one core (min / median / max, and
// each run's) and, for the player, the frames it drew a second.
// A page that runs only a requestAnimationFrame loop shows the floor every page that draws each refresh
// stands on, and one whose worker changes one pixel of a canvas at each refresh the floor under any
// canvas that changes at 60 Hz.
// Usage: DISPLAY=:N node bench/web/cpu.mjs WEB-DIR BUILTIN.TOML RUNS [SECONDS]
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

import { launchChromium, serve } from '../../web/tests/support.mjs';

const [webDir, builtinFile, runsText, secondsText] = process.argv.slice(2);
const runs = Number(runsText);
const seconds = Number(secondsText ?? 10);
const builtin = readFileSync(builtinFile, 'utf8');
const hd = `width = 1920\nheight = 1080\n\n${builtin}`;

// The scene's lines: position, text and the two effects, read from its [[line]] tables.
function linesOf(toml) {
    return toml.split('[[line]]').slice(1).map((block) => {
        const value = (key) => block.match(new RegExp(`^${key} = (.*)$`, 'm'))?.[1];
        const text = (key) => JSON.parse(value(key) ?? '""');
        return { x: Number(value('x')), y: Number(value('y')), text: text('text'), effect: text('effect'),
                 then: text('then'), at: Number(value('at') ?? 0) };
    });
}

// Each effect's way in, and its way out, as CSS keyframes from the state before to the letter at rest.
const arrive = {
    'drop in': 'transform: translateY(-400px)', 'rise in': 'transform: translateY(400px)',
    'grow in': 'transform: scale(4); opacity: 0', 'shrink in': 'transform: scale(0)',
    'fade in': 'opacity: 0', 'typewriter': 'opacity: 0', 'random reveal': 'opacity: 0',
};
const leave = {
    'random hide': 'opacity: 0', 'shrink away': 'transform: scale(0)', 'grow away': 'transform: scale(4); opacity: 0',
    'fade out': 'opacity: 0',
};
const slug = (name) => name.replaceAll(' ', '-');

// The same lines as a page of per-letter CSS animations: every letter a span with its own animation,
// starting in turn as the engine starts its letters, held, leaving, and again, for as long as the show.
function cssPage(toml, width, height) {
    const keyframes = [
        ...Object.entries(arrive).map(([name, from]) => `@keyframes in-${slug(name)} { 0% { ${from} } 12%, 100% { transform: none; opacity: 1 } }`),
        ...Object.entries(leave).map(([name, to]) => `@keyframes out-${slug(name)} { 0%, 70% { transform: none; opacity: 1 } 85%, 100% { ${to} } }`),
    ].join('\n');
    const letters = linesOf(toml).map((line) => [...line.text].map((letter, i) => {
        const delay = line.effect.startsWith('random') ? ((i * 7919) % 37) * 0.05 : i * 0.08;
        return `<span style="left:${line.x + 16 * i}px;top:${line.y}px;animation-delay:${line.at + delay}s,${line.at + delay}s;` +
               `animation-name:in-${slug(line.effect)},out-${slug(line.then || 'fade out')}">${letter === ' ' ? '&nbsp;' : letter}</span>`;
    }).join('')).join('\n');
    return `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><style>
        body { margin: 0; background: #000; }
        #stage { position: relative; width: ${width}px; height: ${height}px; overflow: hidden; }
        span { position: absolute; width: 16px; height: 32px; font: bold 26px/32px monospace; color: #f4a040;
               animation-duration: 12s; animation-iteration-count: infinite; animation-fill-mode: both; }
        ${keyframes}
        </style><div id="stage">${letters}</div>`;
}

// The element; inPage keeps its player in the page, as a browser that cannot hand a canvas to a worker
// plays it.
const playerPage = (src, inPage = false) => `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">
    <style>body { margin: 0; background: #000; }</style>
    ${inPage ? '<script>delete HTMLCanvasElement.prototype.transferControlToOffscreen;</script>' : ''}
    <script type="module" src="/kelvra-show.mjs"></script>
    <kelvra-show id="show" ${src ? `src="${src}"` : ''} strip="/Font.bmp" loop autoplay></kelvra-show>`;

// The floor under any page that draws each refresh: a requestAnimationFrame loop that changes nothing.
const refreshPage = `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">
    <style>body { margin: 0; background: #000; }</style>
    <script>const tick = () => requestAnimationFrame(tick); tick();</script>`;

// The floor under any canvas that changes at each refresh: one pixel of it, drawn from a worker as the
// player draws.
const pixelWorker = `onmessage = ({ data: canvas }) => {
    const context = canvas.getContext('2d');
    let n = 0;
    const tick = () => {
        context.fillStyle = n++ % 2 ? '#f4a040' : '#000';
        context.fillRect(10, 10, 1, 1);
        requestAnimationFrame(tick);
    };
    tick();
};`;
const pixelPage = (width, height) => `<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,">
    <style>body { margin: 0; background: #000; }</style><canvas width="${width}" height="${height}"></canvas>
    <script>
        const canvas = document.querySelector('canvas').transferControlToOffscreen();
        const code = new Blob([${JSON.stringify(pixelWorker)}], { type: 'text/javascript' });
        new Worker(URL.createObjectURL(code)).postMessage(canvas, [canvas]);
    </script>`;

const pages = [
    { name: 'a requestAnimationFrame loop alone', url: '/refresh.html' },
    { name: 'one pixel of a canvas a refresh, from a worker', url: '/pixel.html' },
    { name: 'player, built-in show (673 × 345)', url: '/player.html', player: true },
    { name: 'CSS per-letter animations, built-in lines (673 × 345)', url: '/css.html' },
    { name: 'player, 1920 × 1080 scene', url: '/player-hd.html', player: true },
    { name: 'CSS per-letter animations, 1920 × 1080', url: '/css-hd.html' },
    { name: 'player in the page, built-in show (673 × 345)', url: '/player-page.html', player: true },
    { name: 'player in the page, 1920 × 1080 scene', url: '/player-page-hd.html', player: true },
    { name: 'one pixel of a 1920 × 1080 canvas a refresh, from a worker', url: '/pixel-hd.html' },
];

// The CPU time, in seconds, of every process below pid (the browsers this one started), not its own.
async function cpuBelow(pid) {
    const { readdir } = await import('node:fs/promises');
    const stats = [];
    for (const entry of await readdir('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const text = await readFile(`/proc/${entry}/stat`, 'utf8');
            const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
            stats.push({ pid: Number(entry), parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
        } catch { /* gone */ }
    }
    const tree = new Set([pid]);
    for (let grown = true; grown;) {
        grown = false;
        for (const s of stats) if (!tree.has(s.pid) && tree.has(s.parent)) { tree.add(s.pid); grown = true; }
    }
    return stats.filter((s) => tree.has(s.pid) && s.pid !== pid).reduce((sum, s) => sum + s.ticks, 0) / 100;
}

const server = await serve({ '': webDir }, {
    '/player.html': playerPage(''), '/player-hd.html': playerPage('/hd.toml'), '/hd.toml': hd,
    '/player-page.html': playerPage('', true), '/player-page-hd.html': playerPage('/hd.toml', true),
    '/css.html': cssPage(builtin, 673, 345), '/refresh.html': refreshPage, '/pixel.html': pixelPage(673, 345), '/pixel-hd.html': pixelPage(1920, 1080), '/css-hd.html': cssPage(hd, 1920, 1080),
});
const results = pages.map(() => ({ cpu: [], fps: [] }));
for (let run = 0; run < runs; run++) {
    for (const [i, page] of pages.entries()) {
        // Xvfb has no GPU: Chromium then composites in software, or now and then through its software GL
        // (SwiftShader), which at 1920 × 1080 costs the player five times as much in that run. Without
        // the GPU every run composites the one way.
        const browser = await launchChromium({ headless: false,
            args: ['--window-size=1940,1200', '--window-position=0,0', '--disable-gpu'] });
        const tab = await browser.newPage({ viewport: { width: 1920, height: 1100 } });
        await tab.goto(server.url + page.url);
        await tab.waitForTimeout(3000);
        const frameNow = () => (page.player ? tab.evaluate(() => document.getElementById('show').frame) : 0);
        const [cpu0, frame0, t0] = [await cpuBelow(process.pid), await frameNow(), performance.now()];
        await tab.waitForTimeout(seconds * 1000);
        const [cpu1, frame1, t1] = [await cpuBelow(process.pid), await frameNow(), performance.now()];
        const wall = (t1 - t0) / 1000;
        results[i].cpu.push((100 * (cpu1 - cpu0)) / wall);
        // A looping show starts its count again: frames since are the difference, or all there are.
        results[i].fps.push((frame1 >= frame0 ? frame1 - frame0 : frame1) / wall);
        await browser.close();
    }
}
await server.close();

const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return [sorted[0], sorted[Math.floor(sorted.length / 2)], sorted[sorted.length - 1]].map((v) => v.toFixed(1)).join(' / ');
};
console.log(`Chromium's CPU, % of one core over ${seconds} s, min / median / max of ${runs} runs taken in turn:`);
for (const [i, page] of pages.entries())
    console.log(`  ${page.name.padEnd(56)} ${stats(results[i].cpu).padStart(20)}` +
                (page.player ? `   (${stats(results[i].fps)} frames a second)` : '') +
                `   runs: ${results[i].cpu.map((v) => v.toFixed(1)).join(' ')}`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const pair of [[2, 3], [4, 5], [6, 3], [7, 5]])
    console.log(`  player / CSS, medians: ${(median(results[pair[0]].cpu) / median(results[pair[1]].cpu)).toFixed(3)}` +
                ` (${pages[pair[0]].name})`);
