// What the web player's tests and benchmark share: where the built package and the native helper are,
// the frames' checksum, the native library's checksums, a local server and Debian's Chromium.
import { execFile } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceRoot = path.resolve(here, '../..');
// The package scripts/web.sh builds, and the native helper the default preset builds.
export const webDir = process.env.KELVRA_WEB_DIR ?? path.join(sourceRoot, 'build/web');
export const frameSums = process.env.KELVRA_FRAME_SUMS ?? path.join(sourceRoot, 'build/default/tests/frame_sums');
export const scenesDir = path.join(here, 'scenes');
export const stripFile = path.join(sourceRoot, 'assets/Font.bmp');
// The file fontconfig finds for "DejaVu Sans" (fonts-dejavu-core), handed to the web player by family.
export const dejaVuSans = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

// FNV-1a of the bytes, 32 bits as 8 hex digits: what frame_sums prints for each frame.
export function fnv1a(bytes) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < bytes.length; i++) hash = Math.imul(hash ^ bytes[i], 0x01000193) >>> 0;
    return hash.toString(16).padStart(8, '0');
}
// The same function's text, for a page to run.
export const fnv1aSource = fnv1a.toString();

// The checksums of the first frames of a show drawn by the native library: scene a file in scenesDir
// (or '--builtin'), font '-' for the scene's own, run in the scenes' folder.
export async function nativeSums(scene, font, seed, frames) {
    if (!existsSync(frameSums)) throw new Error(`${frameSums} is missing: build the default preset first`);
    const { stdout } = await promisify(execFile)(frameSums, [scene, font, String(seed), String(frames)],
        { cwd: scenesDir, maxBuffer: 1 << 24 });
    return stdout.trim().split('\n');
}

// The native library's message for a scene that cannot open.
export async function nativeMessage(scene) {
    try {
        await promisify(execFile)(frameSums, [scene, '-', '1', '1'], { cwd: scenesDir });
    } catch (failure) {
        return failure.stderr.trim();
    }
    throw new Error(`${scene} opened natively`);
}

const types = {
    '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript', '.js': 'text/javascript',
    '.wasm': 'application/wasm', '.json': 'application/json', '.toml': 'text/plain; charset=utf-8',
    '.bmp': 'image/bmp', '.ttf': 'font/ttf', '.css': 'text/css',
};

// Serves folders on 127.0.0.1 at a free port: routes maps a path's first part ('' for the rest) to a
// folder; extra maps exact paths to pages made by the test. Resolves to { url, close() }.
export function serve(routes, extra = {}) {
    const server = createServer((request, response) => {
        const pathname = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        if (pathname in extra) {
            response.writeHead(200, { 'content-type': types[path.extname(pathname)] ?? 'text/html' });
            return response.end(extra[pathname]);
        }
        const [, first, ...rest] = pathname.split('/');
        const [folder, relative] = first in routes ? [routes[first], rest.join('/')] : [routes[''], [first, ...rest].join('/')];
        const file = folder && path.resolve(folder, relative || 'index.html');
        if (!file || !file.startsWith(path.resolve(folder)) || !existsSync(file) || !statSync(file).isFile()) {
            response.writeHead(404);
            return response.end('not found');
        }
        response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' });
        createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
    })));
}

// Debian's Chromium through playwright-core; its sandbox needs a user other than root.
export async function launchChromium(options = {}) {
    const { chromium } = await import('playwright-core');
    const args = [...(options.args ?? [])];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return chromium.launch({ executablePath: process.env.KELVRA_CHROMIUM ?? '/usr/bin/chromium', ...options, args });
}
