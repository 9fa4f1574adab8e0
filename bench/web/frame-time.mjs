// The web module's frame of the built-in show in node: the whole show played into one buffer, as
// kelvra-frame-time plays it natively; prints, for each run, the microseconds a frame took on average.
// The show is played once untimed first: V8 compiles the engine to its fastest once it has run a while.
// Usage: node bench/web/frame-time.mjs KELVRA.MJS FONT.BMP RUNS
import { readFile } from 'node:fs/promises';
import { pathToFileURL } from 'node:url';

const [moduleFile, stripFile, runs] = process.argv.slice(2);
const { loadKelvra } = await import(pathToFileURL(moduleFile).href);
const kelvra = await loadKelvra();
const strip = await readFile(stripFile);
for (let run = -1; run < Number(runs); run++) {
    const show = kelvra.openBuiltin({ strip });
    let frames = 0;
    const start = performance.now();
    for (; !show.ended; frames++) show.frame();
    if (run >= 0) console.log((((performance.now() - start) * 1000) / frames).toFixed(2));
    show.free();
}
