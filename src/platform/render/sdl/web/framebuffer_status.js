// SDL's GL renderer asks for the framebuffer's status at every change of render target. In a
// browser that question is a round trip to the GPU process, which first finishes every draw
// queued before it: a frame of camera effects spent most of its time waiting there. A
// framebuffer's status changes only when its attachment does or when an attached image is
// redefined or deleted, so an answer of "complete" is remembered for the attachment it was given
// for until any such call.
mergeInto(LibraryManager.library, {
  $framebufferStatus: {
    context: null,
    epoch: 0,              // bumped by every call that can change what an attachment holds
    bound: null,           // the framebuffer bound to FRAMEBUFFER
    attached: null,        // framebuffer -> what its colour attachment is
    complete: null,        // framebuffer -> {attachment, epoch} found complete
    names: null,           // texture -> a number, for the attachment's key
    next: 1,

    // (Emscripten copies this object into the page as text: plain functions only, and the maps
    // are made here.)
    watch: function (gl) {
      const s = framebufferStatus;
      s.context = gl;
      s.epoch++;
      s.bound = null;
      s.attached = new Map();
      s.complete = new Map();
      s.names = new WeakMap();
      const wrap = (name, after) => {
        const call = gl[name].bind(gl);
        gl[name] = function () {
          const result = call.apply(null, arguments);
          after(arguments);
          return result;
        };
      };
      const redefines = () => { s.epoch++; };
      for (const name of ['texImage2D', 'copyTexImage2D', 'compressedTexImage2D', 'renderbufferStorage',
        'framebufferRenderbuffer', 'deleteTexture', 'deleteRenderbuffer']) {
        wrap(name, redefines);
      }
      wrap('bindFramebuffer', (a) => {
        if (a[0] === gl.FRAMEBUFFER) s.bound = a[1];
      });
      wrap('framebufferTexture2D', (a) => {
        if (a[0] !== gl.FRAMEBUFFER || !s.bound) return;
        if (a[1] === gl.COLOR_ATTACHMENT0) {
          s.attached.set(s.bound, a[3] ? a[2] + ':' + framebufferStatus.nameOf(a[3]) : null);
        } else {
          s.epoch++;
        }
      });
      wrap('deleteFramebuffer', (a) => {
        s.attached.delete(a[0]);
        s.complete.delete(a[0]);
        if (s.bound === a[0]) s.bound = null;
      });
    },

    nameOf: function (texture) {
      const s = framebufferStatus;
      if (!s.names.has(texture)) s.names.set(texture, s.next++);
      return s.names.get(texture);
    },

    check: function (target) {
      const s = framebufferStatus;
      const gl = GLctx;
      if (s.context !== gl) s.watch(gl);
      const fb = target === gl.FRAMEBUFFER ? s.bound : null;
      const attachment = fb ? s.attached.get(fb) : undefined;
      const known = fb ? s.complete.get(fb) : undefined;
      if (known && attachment && known.attachment === attachment && known.epoch === s.epoch) {
        return gl.FRAMEBUFFER_COMPLETE;
      }
      const status = gl.checkFramebufferStatus(target);
      if (fb && attachment && status === gl.FRAMEBUFFER_COMPLETE) {
        s.complete.set(fb, { attachment, epoch: s.epoch });
      }
      return status;
    },
  },

  glCheckFramebufferStatus__deps: ['$framebufferStatus'],
  glCheckFramebufferStatus: function (target) {
    return framebufferStatus.check(target);
  },
  emscripten_glCheckFramebufferStatus__deps: ['$framebufferStatus'],
  emscripten_glCheckFramebufferStatus: function (target) {
    return framebufferStatus.check(target);
  },
});
