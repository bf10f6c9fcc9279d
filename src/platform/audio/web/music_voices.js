// The main thread's side of the streamed voices: it starts the decoding worker and the worklet
// on the OpenAL context's audio graph, hands the worker each clip's bytes once, and passes on
// starts, seeks, settings and stops as one message a frame to each of them.
// Where a voice stands is worked out from the worklet's last report and the context's clock.
mergeInto(LibraryManager.library, {
  $ZhuxiMusic__deps: ['$FS'],
  $ZhuxiMusic: {
    clipRate: 48000,
    ready: false,
    worker: null,
    node: null,
    context: null,
    toWorker: [],
    toNode: [],
    early: [],         // messages for the node before its module was loaded
    flushQueued: false,
    sent: null,        // clips whose bytes the worker holds (a Set, made at init)
    voices: [],        // by voice: { serial, clip, frames, loop, pitch, frame, at, ended } or null
    serial: 0,
    level: { rms: 0, rendered: 0, reports: 0 },
    init: function () {
      if (ZhuxiMusic.ready) return true;
      if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.audioCtx.audioWorklet ||
          typeof Worker === 'undefined') {
        return false;
      }
      var al = AL.currentCtx;
      ZhuxiMusic.sent = new Set();
      ZhuxiMusic.context = al.audioCtx;
      ZhuxiMusic.worker = new Worker('music_worker.js');
      ZhuxiMusic.worker.onmessage = function (e) { ZhuxiMusic.fromWorker(e.data); };
      var channel = new MessageChannel();
      ZhuxiMusic.worker.postMessage({ type: 'worklet' }, [channel.port1]);
      al.audioCtx.audioWorklet.addModule('music_worklet.js').then(function () {
        var node = new AudioWorkletNode(al.audioCtx, 'zhuxi-music',
          { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
        node.port.onmessage = function (e) { ZhuxiMusic.fromNode(e.data); };
        node.port.postMessage({ type: 'worker' }, [channel.port2]);
        node.connect(al.gain);
        ZhuxiMusic.node = node;
        ZhuxiMusic.toNode = ZhuxiMusic.early.concat(ZhuxiMusic.toNode);
        ZhuxiMusic.early = [];
        ZhuxiMusic.queueFlush();
      }, function (error) {
        console.error('audio: the music player could not be loaded: ' + error);
      });
      Module['musicLevel'] = function () { return ZhuxiMusic.level; };
      ZhuxiMusic.ready = true;
      return true;
    },
    queueFlush: function () {
      if (ZhuxiMusic.flushQueued) return;
      ZhuxiMusic.flushQueued = true;
      Promise.resolve().then(ZhuxiMusic.flush);
    },
    flush: function () {
      ZhuxiMusic.flushQueued = false;
      if (ZhuxiMusic.toWorker.length > 0) {
        var messages = ZhuxiMusic.toWorker;
        ZhuxiMusic.toWorker = [];
        var bytes = messages.filter(function (m) { return m.bytes; })
          .map(function (m) { return m.bytes.buffer; });
        ZhuxiMusic.worker.postMessage(messages, bytes);
      }
      if (ZhuxiMusic.toNode.length > 0) {
        if (ZhuxiMusic.node) {
          ZhuxiMusic.node.port.postMessage(ZhuxiMusic.toNode);
        } else {
          ZhuxiMusic.early = ZhuxiMusic.early.concat(ZhuxiMusic.toNode);
        }
        ZhuxiMusic.toNode = [];
      }
    },
    send: function (worker, node) {
      if (worker) ZhuxiMusic.toWorker.push(worker);
      if (node) ZhuxiMusic.toNode.push(node);
      ZhuxiMusic.queueFlush();
    },
    start: function (voice, v, frame, gain) {
      if (!ZhuxiMusic.sent.has(v.clip)) {
        ZhuxiMusic.sent.add(v.clip);
        ZhuxiMusic.send({ type: 'clip', clip: v.clip, bytes: FS.readFile(v.clip) });
      }
      ZhuxiMusic.send({ type: 'start', voice: voice, serial: v.serial, clip: v.clip, frame: frame, loop: v.loop },
        { type: 'start', voice: voice, serial: v.serial, gain: gain, pitch: v.pitch });
    },
    // The clip frame a voice has reached: on from the last report by the context's clock, but no
    // further than a quarter second, as a starved or suspended graph stands still.
    position: function (v) {
      var frame = v.frame;
      if (v.at !== null) {
        var since = Math.min(Math.max(0, ZhuxiMusic.context.currentTime - v.at), 0.25);
        frame += since * ZhuxiMusic.clipRate * v.pitch;
      }
      return v.loop ? frame % v.frames : Math.min(frame, v.frames);
    },
    fromWorker: function (m) {
      var v = ZhuxiMusic.voices[m.voice];
      if (m.type === 'dropped') {
        ZhuxiMusic.sent.delete(m.clip);
      } else if (m.type === 'resend') {
        ZhuxiMusic.sent.delete(m.clip);
        if (v && v.serial === m.serial) ZhuxiMusic.start(m.voice, v, v.frame, v.gain);
      } else if (m.type === 'failed' && v && v.serial === m.serial) {
        console.error('audio: ' + v.clip + ' stopped: ' + m.why);
        v.ended = true;
      }
    },
    fromNode: function (report) {
      var level = ZhuxiMusic.level;
      level.rms = report.rms;
      level.rendered = report.rendered;
      level.reports++;
      report.positions.forEach(function (p) {
        var v = ZhuxiMusic.voices[p[0]];
        if (v && v.serial === p[1]) {
          v.frame = p[2];
          v.at = report.time;
        }
      });
      report.ended.forEach(function (e) {
        var v = ZhuxiMusic.voices[e.voice];
        if (v && v.serial === e.serial) v.ended = true;
      });
    },
  },

  zhuxi_music_start__deps: ['$ZhuxiMusic'],
  zhuxi_music_start: function (voice, file, frames, frame, loop, gain, pitch) {
    if (!ZhuxiMusic.init()) return 0;
    var v = { serial: ++ZhuxiMusic.serial, clip: UTF8ToString(file), frames: frames, loop: !!loop,
      gain: gain, pitch: pitch, frame: frame, at: null, ended: false };
    ZhuxiMusic.voices[voice] = v;
    ZhuxiMusic.start(voice, v, frame, gain);
    return 1;
  },
  zhuxi_music_stop__deps: ['$ZhuxiMusic'],
  zhuxi_music_stop: function (voice) {
    if (!ZhuxiMusic.voices[voice]) return;
    ZhuxiMusic.voices[voice] = null;
    ZhuxiMusic.send({ type: 'stop', voice: voice }, { type: 'stop', voice: voice });
  },
  zhuxi_music_seek__deps: ['$ZhuxiMusic'],
  zhuxi_music_seek: function (voice, frame) {
    var v = ZhuxiMusic.voices[voice];
    if (!v) return;
    v.serial = ++ZhuxiMusic.serial;
    v.frame = frame;
    v.at = null;
    v.ended = false;
    ZhuxiMusic.send({ type: 'seek', voice: voice, serial: v.serial, frame: frame },
      { type: 'seek', voice: voice, serial: v.serial });
  },
  zhuxi_music_set_loop__deps: ['$ZhuxiMusic'],
  zhuxi_music_set_loop: function (voice, loop) {
    var v = ZhuxiMusic.voices[voice];
    if (!v) return;
    v.loop = !!loop;
    ZhuxiMusic.send({ type: 'loop', voice: voice, loop: v.loop }, null);
  },
  zhuxi_music_set_gain__deps: ['$ZhuxiMusic'],
  zhuxi_music_set_gain: function (voice, gain) {
    var v = ZhuxiMusic.voices[voice];
    if (!v) return;
    v.gain = gain;
    ZhuxiMusic.send(null, { type: 'gain', voice: voice, gain: gain });
  },
  zhuxi_music_set_pitch__deps: ['$ZhuxiMusic'],
  zhuxi_music_set_pitch: function (voice, pitch) {
    var v = ZhuxiMusic.voices[voice];
    if (!v) return;
    // The position goes on from where the old pitch took it.
    v.frame = ZhuxiMusic.position(v);
    if (v.at !== null) v.at = ZhuxiMusic.context.currentTime;
    v.pitch = pitch;
    ZhuxiMusic.send(null, { type: 'pitch', voice: voice, pitch: pitch });
  },
  zhuxi_music_playing__deps: ['$ZhuxiMusic'],
  zhuxi_music_playing: function (voice) {
    var v = ZhuxiMusic.voices[voice];
    return v && !v.ended ? 1 : 0;
  },
  zhuxi_music_position__deps: ['$ZhuxiMusic'],
  zhuxi_music_position: function (voice) {
    var v = ZhuxiMusic.voices[voice];
    return v ? ZhuxiMusic.position(v) : 0;
  },
});
