// Figures of the web build on the emulated phone: time to the first frame with the CPU slowed and
// the link narrowed as asked, and the game's own work per frame in a scene.
// usage: node measure.mjs SITE_DIR [--cpu N] [--mbps M --latency MS] [--scene NAME --seconds S]
//        [--screenshot FILE]
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const argv = process.argv.slice(2);
const site = argv[0];
const option = (name, fallback) => {
  const i = argv.indexOf('--' + name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const cpu = Number(option('cpu', 1));
const mbps = Number(option('mbps', 0));
const latency = Number(option('latency', 0));
const scene = option('scene', '');
const seconds = Number(option('seconds', 0));
const shot = option('screenshot', '');

const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://x').pathname;
  const file = path.join(site, name === '/' ? 'index.html' : name);
  fs.readFile(file, (error, bytes) => {
    if (error) return res.writeHead(404).end();
    const type = file.endsWith('.wasm') ? 'application/wasm' : file.endsWith('.html') ? 'text/html' : file.endsWith('.js') ? 'text/javascript' : 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type }).end(bytes);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'zhuxi-measure-')),
  args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader'],
});
const page = await browser.newPage();
await page.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
const cdp = await page.createCDPSession();
await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
if (mbps) {
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency, downloadThroughput: mbps * 1e6 / 8, uploadThroughput: mbps * 1e6 / 8 });
}
const read = async (e) => (await cdp.send('Runtime.evaluate', { expression: e, returnByValue: true, userGesture: false })).result.value;
const url = `http://127.0.0.1:${server.address().port}/` + (scene ? '?args=' + encodeURIComponent('--scene ' + scene) : '');
await page.goto(url);
for (let i = 0; i < 1200 && !(await read('Module.timings && Module.timings.firstFrame')); i++) await new Promise((r) => setTimeout(r, 100));
const t = await read('Module.timings');
console.log(JSON.stringify({ cpu, mbps, latency, scene, timings: Object.fromEntries(Object.entries(t).map(([k, v]) => [k, Math.round(v)])) }));
if (seconds) {
  await read('Module.frameWork.length = 0');
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const work = (await read('Module.frameWork')).slice().sort((a, b) => a - b);
  const at = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
  const mean = work.reduce((a, b) => a + b, 0) / work.length;
  console.log(JSON.stringify({ frames: work.length, meanMs: +mean.toFixed(2), p50Ms: +at(0.5).toFixed(2), p95Ms: +at(0.95).toFixed(2), maxMs: +work[work.length - 1].toFixed(2) }));
}
if (shot) await page.screenshot({ path: shot });
await browser.close();
server.close();
