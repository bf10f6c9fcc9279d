'use strict';
// Decodes the streamed clips (the music, the long effects) ahead of the worklet that plays them,
// so that no Opus decoding happens on the page's main thread. The main thread sends the clips'
// bytes and each voice's start, seek, loop and stop; the worklet, through its own port, says
// how much of each voice it has played, and the worker keeps about a second decoded ahead.
importScripts('music_decoder.js');

const kAhead = 48000;        // frames decoded ahead of the playhead, per voice
const kChunk = 4800;         // frames a message carries: a tenth of a second
const kClipsKept = 4;        // clips no voice plays that stay in memory for the next start

let wasm = null;
let worklet = null;
const early = [];            // messages that came before the decoder was ready
const clips = new Map();     // clip -> { pointer, size, users, used }
const voices = new Map();    // voice -> { serial, clip, decoder, loop, next, ended, ahead }
let uses = 0;

MusicDecoder().then((module) => {
  wasm = module;
  for (const message of early.splice(0)) take(message);
});

onmessage = (event) => {
  if (event.data.type === 'worklet') {
    worklet = event.ports[0];
    worklet.onmessage = (e) => {
      for (const played of e.data) {
        const v = voices.get(played.voice);
        if (v && v.serial === played.serial) {
          v.ahead -= played.frames;
          decodeAhead(played.voice, v);
        }
      }
    };
    return;
  }
  for (const message of event.data) {
    if (wasm) take(message); else early.push(message);
  }
};

function take(m) {
  switch (m.type) {
    case 'clip': keepClip(m.clip, m.bytes); break;
    case 'start': start(m); break;
    case 'seek': seek(m.voice, m.serial, m.frame); break;
    case 'loop': { const v = voices.get(m.voice); if (v) v.loop = m.loop; break; }
    case 'stop': stop(m.voice); break;
  }
}

function keepClip(clip, bytes) {
  if (clips.has(clip)) return;  // sent again as it was being dropped: the copy here is the same
  const pointer = wasm._malloc(bytes.length);
  wasm.HEAPU8.set(bytes, pointer);
  clips.set(clip, { pointer, size: bytes.length, users: 0, used: ++uses });
  const idle = [...clips].filter(([, c]) => c.users === 0).sort((a, b) => a[1].used - b[1].used);
  for (const [name, c] of idle.slice(0, Math.max(0, idle.length - kClipsKept))) {
    wasm._free(c.pointer);
    clips.delete(name);
    postMessage({ type: 'dropped', clip: name });
  }
}

function start(m) {
  stop(m.voice);
  const clip = clips.get(m.clip);
  if (!clip) {
    // Dropped here while the main thread still counted on it.
    postMessage({ type: 'resend', voice: m.voice, serial: m.serial, clip: m.clip });
    return;
  }
  const decoder = wasm._decoder_open(clip.pointer, clip.size);
  if (!decoder) {
    postMessage({ type: 'failed', voice: m.voice, serial: m.serial, why: 'cannot decode it' });
    return;
  }
  clip.users++;
  clip.used = ++uses;
  const v = { serial: m.serial, clip, decoder, loop: m.loop, next: 0, ended: false, ahead: 0,
    channels: wasm._decoder_channels(decoder), frames: wasm._decoder_frames(decoder) };
  voices.set(m.voice, v);
  seek(m.voice, m.serial, m.frame);
}

function seek(voice, serial, frame) {
  const v = voices.get(voice);
  if (!v) return;
  v.serial = serial;
  v.ahead = 0;
  v.lastSent = false;
  v.ended = frame >= v.frames;
  v.next = Math.min(frame, v.frames);
  if (!v.ended && wasm._decoder_seek(v.decoder, v.next) < 0) {
    postMessage({ type: 'failed', voice, serial, why: 'cannot seek to frame ' + frame });
    stop(voice);
    return;
  }
  decodeAhead(voice, v);
}

function stop(voice) {
  const v = voices.get(voice);
  if (!v) return;
  wasm._decoder_close(v.decoder);
  v.clip.users--;
  voices.delete(voice);
}

// Each message holds frames that follow one another in the clip: a loop's wrap starts a new one.
// The last one (perhaps empty) says that the clip has nothing more.
function decodeAhead(voice, v) {
  while (!v.lastSent && v.ahead < kAhead && worklet) {
    const planes = Array.from({ length: v.channels }, () => new Float32Array(kChunk));
    let start = v.next;
    let filled = 0;
    let wrapped = false;
    while (filled < kChunk && !v.ended) {
      if (filled === 0) start = v.next;
      const got = wasm._decoder_read(v.decoder, kChunk - filled);
      if (got < 0) {
        postMessage({ type: 'failed', voice, serial: v.serial, why: 'cannot decode (error ' + got + ')' });
        v.ended = true;
      } else if (got > 0) {
        const samples = wasm.HEAPF32.subarray(wasm._decoder_samples(v.decoder) >> 2);
        for (let c = 0; c < v.channels; c++) {
          const plane = planes[c];
          for (let i = 0; i < got; i++) plane[filled + i] = samples[i * v.channels + c];
        }
        filled += got;
        v.next += got;
        wrapped = false;
      } else if (!v.loop || wrapped || wasm._decoder_seek(v.decoder, 0) < 0) {
        v.ended = true;  // the end, or a clip that gives nothing from its start
      } else {
        v.next = 0;
        wrapped = true;
        if (filled > 0) break;
      }
    }
    const data = planes.map((p) => (filled < kChunk ? p.slice(0, filled) : p));
    v.lastSent = v.ended;
    worklet.postMessage({ voice, serial: v.serial, start, frames: filled, data, last: v.ended },
      data.map((p) => p.buffer));
    v.ahead += filled;
  }
}
