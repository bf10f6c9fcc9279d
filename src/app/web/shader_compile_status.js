// SDL's GL renderer compiles all of its shaders when it is made, and asks after each one whether
// it compiled. In a browser each question waits for the GPU process to finish that compile, so
// the page's start waited for a dozen compiles one after another. A shader that did not compile
// fails its program's link, which SDL checks when it first draws with that program: the answer
// here is "compiled" without asking, and the compiles run beside the game's start.
mergeInto(LibraryManager.library, {
  $shaderParameter: function (shader, pname, p) {
    if (!p) {
      GL.recordError(0x501 /* GL_INVALID_VALUE */);
      return;
    }
    let value;
    if (pname === 0x8B81 /* GL_COMPILE_STATUS */) {
      value = 1;
    } else if (pname === 0x8B84 /* GL_INFO_LOG_LENGTH */) {
      const log = GLctx.getShaderInfoLog(GL.shaders[shader]);
      value = log ? log.length + 1 : 0;
    } else if (pname === 0x8B88 /* GL_SHADER_SOURCE_LENGTH */) {
      const source = GLctx.getShaderSource(GL.shaders[shader]);
      value = source ? source.length + 1 : 0;
    } else {
      value = GLctx.getShaderParameter(GL.shaders[shader], pname);
    }
    HEAP32[p >> 2] = value;
  },
  glGetShaderiv__deps: ['$shaderParameter'],
  glGetShaderiv: function (shader, pname, p) {
    shaderParameter(shader, pname, p);
  },
  emscripten_glGetShaderiv__deps: ['$shaderParameter'],
  emscripten_glGetShaderiv: function (shader, pname, p) {
    shaderParameter(shader, pname, p);
  },
});
