'use strict';
// Plays the streamed voices on the audio thread from what music_worker.js decoded: each voice's
// queue of chunks at its gain and pitch (48 kHz clips resampled to the context's rate), mixed
// into one stereo output that joins the rest of the game's sound before the listener gain and
// the master stage. The main thread sends starts, settings and stops; this
// tells the worker what it played and the main thread where each voice stands and how loud the
// mix has been.
const kClipRate = 48000;
const kReportEvery = 16;  // render quanta (128 frames) between reports: about 40 ms

class MusicPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.voices = new Map();  // voice -> { serial, chunks, at, gain, from, pitch, last }
    this.worker = null;
    this.quanta = 0;
    this.squares = 0;
    this.samples = 0;
    this.rendered = 0;        // frames rendered with a voice sounding, since the start
    this.ended = [];
    this.port.onmessage = (event) => {
      if (event.data.type === 'worker') {
        this.worker = event.ports[0];
        this.worker.onmessage = (e) => this.takeChunk(e.data);
        return;
      }
      for (const m of event.data) this.take(m);
    };
  }

  take(m) {
    const v = this.voices.get(m.voice);
    switch (m.type) {
      case 'start':
        this.voices.set(m.voice, { serial: m.serial, chunks: [], at: 0, gain: m.gain, from: m.gain,
          pitch: m.pitch, last: false, ended: false });
        break;
      case 'seek':
        if (v) Object.assign(v, { serial: m.serial, chunks: [], at: 0, last: false, ended: false });
        break;
      case 'gain': if (v) v.gain = m.gain; break;
      case 'pitch': if (v) v.pitch = m.pitch; break;
      case 'stop': this.voices.delete(m.voice); break;
    }
  }

  takeChunk(chunk) {
    const v = this.voices.get(chunk.voice);
    if (!v || v.serial !== chunk.serial) return;  // for a start or seek since replaced
    if (chunk.frames > 0) v.chunks.push(chunk);
    v.last = chunk.last;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    left.fill(0);
    right.fill(0);
    const played = [];
    let sounding = false;
    for (const [voice, v] of this.voices) {
      if (v.ended) continue;
      if (this.mixVoice(v, left, right, played, voice)) sounding = true;
      if (v.chunks.length === 0 && v.last) {
        v.ended = true;
        this.ended.push({ voice, serial: v.serial });
      }
    }
    if (played.length > 0 && this.worker) this.worker.postMessage(played);
    if (sounding) this.rendered += left.length;
    for (let i = 0; i < left.length; i++) this.squares += left[i] * left[i] + right[i] * right[i];
    this.samples += 2 * left.length;
    if (++this.quanta % kReportEvery === 0 || this.ended.length > 0) this.report();
    return true;
  }

  // Adds one voice's next quantum, its gain moving to the new value across it so that a fade has
  // no steps; linear interpolation between clip frames. True when it had anything to play.
  mixVoice(v, left, right, played, voice) {
    const step = v.pitch * kClipRate / sampleRate;
    const frames = left.length;
    let any = false;
    for (let i = 0; i < frames; i++) {
      const chunk = v.chunks[0];
      if (!chunk) break;
      const whole = Math.floor(v.at);
      const t = v.at - whole;
      const next = whole + 1 < chunk.frames ? chunk : v.chunks[1];
      const j = whole + 1 < chunk.frames ? whole + 1 : 0;
      const gain = v.from + (v.gain - v.from) * (i + 1) / frames;
      const l0 = chunk.data[0][whole];
      const r0 = chunk.data[1] ? chunk.data[1][whole] : l0;
      const l1 = next ? next.data[0][j] : l0;
      const r1 = next ? (next.data[1] ? next.data[1][j] : next.data[0][j]) : r0;
      left[i] += gain * (l0 + (l1 - l0) * t);
      right[i] += gain * (r0 + (r1 - r0) * t);
      any = true;
      v.at += step;
      while (v.chunks.length > 0 && v.at >= v.chunks[0].frames) {
        v.at -= v.chunks[0].frames;
        played.push({ voice, serial: v.serial, frames: v.chunks[0].frames });
        v.chunks.shift();
      }
    }
    v.from = v.gain;
    return any;
  }

  report() {
    const positions = [];
    for (const [voice, v] of this.voices) {
      if (v.chunks.length > 0) positions.push([voice, v.serial, v.chunks[0].start + v.at]);
    }
    this.port.postMessage({ time: currentTime + 128 / sampleRate, positions, ended: this.ended,
      rms: Math.sqrt(this.squares / Math.max(1, this.samples)), rendered: this.rendered });
    this.ended = [];
    this.squares = 0;
    this.samples = 0;
  }
}

registerProcessor('zhuxi-music', MusicPlayer);
