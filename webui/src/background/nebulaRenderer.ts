// The glow on WebGL 2: the dye lives in two small textures that take turns
// (read one, write the other); each frame updates the dye and draws it to
// the canvas. Every failure is logged and leaves the painted backdrop alone.
import { GRAPHICS, type NebulaState } from "./nebulaModel";
import { DISPLAY, LATTICE_SIZE, UPDATE, VERTEX, latticeValues } from "./nebulaShaders";

const LOG = "[NebulaBackground]";
export const DYE_WIDTH = 320;
export const DYE_HEIGHT = 240;

export interface NebulaRenderer {
  resize(width: number, height: number, cellPixels: number): void;
  draw(state: NebulaState, seconds: number, frameScale: number): void;
  release(): void;
}

function compile(gl: WebGL2RenderingContext, vertex: string, fragment: string): WebGLProgram | null {
  const shader = (type: number, source: string) => {
    const s = gl.createShader(type);
    if (s === null) return null;
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) {
      console.error(`${LOG} shader did not compile: ${gl.getShaderInfoLog(s) ?? ""}`);
      gl.deleteShader(s);
      return null;
    }
    return s;
  };
  const vs = shader(gl.VERTEX_SHADER, vertex);
  const fs = shader(gl.FRAGMENT_SHADER, fragment);
  if (vs === null || fs === null) return null;
  const program = gl.createProgram();
  if (program === null) return null;
  gl.attachShader(program, vs);
  gl.attachShader(program, fs);
  gl.bindAttribLocation(program, 0, "position");
  gl.linkProgram(program);
  gl.deleteShader(vs);
  gl.deleteShader(fs);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    console.error(`${LOG} program did not link: ${gl.getProgramInfoLog(program) ?? ""}`);
    gl.deleteProgram(program);
    return null;
  }
  return program;
}

interface DyeTarget {
  texture: WebGLTexture;
  framebuffer: WebGLFramebuffer;
}

function createDyeTargets(gl: WebGL2RenderingContext): DyeTarget[] | null {
  const targets: DyeTarget[] = [];
  for (let i = 0; i < 2; i++) {
    const texture = gl.createTexture();
    const framebuffer = gl.createFramebuffer();
    if (texture === null || framebuffer === null) return null;
    gl.bindTexture(gl.TEXTURE_2D, texture);
    // 10 bits a colour: smooth gradients in the slowly fading dye.
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB10_A2, DYE_WIDTH, DYE_HEIGHT, 0, gl.RGBA, gl.UNSIGNED_INT_2_10_10_10_REV, null);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) return null;
    gl.viewport(0, 0, DYE_WIDTH, DYE_HEIGHT);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    targets.push({ texture, framebuffer });
  }
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  return targets;
}

// The GL renderer's name, as far as the engine tells it.
function rendererName(gl: WebGL2RenderingContext): string {
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
  return typeof name === "string" ? name : "";
}

export function createNebulaRenderer(
  canvas: HTMLCanvasElement,
  acceptRenderer: (name: string) => boolean = () => true,
): NebulaRenderer | null {
  const gl = canvas.getContext("webgl2", { antialias: false, alpha: true, premultipliedAlpha: true });
  if (gl === null) {
    console.warn(`${LOG} WebGL2 unavailable`);
    return null;
  }
  const name = rendererName(gl);
  if (!acceptRenderer(name)) {
    console.info(`${LOG} off: ${name} renders in software, where the glow would cost a core`);
    gl.getExtension("WEBGL_lose_context")?.loseContext();
    return null;
  }

  const update = compile(gl, VERTEX, UPDATE);
  const display = compile(gl, VERTEX, DISPLAY);
  if (update === null || display === null) return null;

  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);

  const lattice = gl.createTexture();
  gl.activeTexture(gl.TEXTURE1);
  gl.bindTexture(gl.TEXTURE_2D, lattice);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.R16F, LATTICE_SIZE, LATTICE_SIZE, 0, gl.RED, gl.FLOAT, latticeValues());
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.REPEAT);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.REPEAT);
  gl.activeTexture(gl.TEXTURE0);

  const targets = createDyeTargets(gl);
  if (targets === null) console.error(`${LOG} the dye textures could not be made; drawing nothing`);

  const u = (program: WebGLProgram, name: string) => gl.getUniformLocation(program, name);
  const at = {
    dye: u(update, "dye"),
    lattice: u(update, "lattice"),
    time: u(update, "time"),
    frameScale: u(update, "frameScale"),
    bass: u(update, "bass"),
    whirlCentre: u(update, "whirlCentre"),
    whirlStrength: u(update, "whirlStrength"),
    bands: u(update, "bands"),
    dissipation: u(update, "dissipation"),
    injection: u(update, "injection"),
    displayDye: u(display, "dye"),
    high: u(display, "high"),
    derez: u(display, "derez"),
    cell: u(display, "cell"),
  };

  let current = 0;
  let cell = 2;

  return {
    resize(width, height, cellPixels) {
      canvas.width = Math.max(1, width);
      canvas.height = Math.max(1, height);
      cell = cellPixels;
    },

    draw(state, seconds, k) {
      if (targets === null) {
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clearColor(0, 0, 0, 0);
        gl.clear(gl.COLOR_BUFFER_BIT);
        return;
      }
      const read = targets[current];
      const write = targets[1 - current];

      gl.useProgram(update);
      gl.bindFramebuffer(gl.FRAMEBUFFER, write.framebuffer);
      gl.viewport(0, 0, DYE_WIDTH, DYE_HEIGHT);
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, read.texture);
      gl.uniform1i(at.dye, 0);
      gl.uniform1i(at.lattice, 1);
      gl.uniform1f(at.time, seconds);
      gl.uniform1f(at.frameScale, k);
      gl.uniform1f(at.bass, state.bass);
      gl.uniform2f(at.whirlCentre, state.whirl.x, state.whirl.y);
      gl.uniform1f(at.whirlStrength, state.whirl.strength);
      gl.uniform1fv(at.bands, state.bands);
      gl.uniform1f(at.dissipation, GRAPHICS.dissipation);
      gl.uniform1f(at.injection, GRAPHICS.injection);
      gl.drawArrays(gl.TRIANGLES, 0, 3);

      gl.useProgram(display);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.bindTexture(gl.TEXTURE_2D, write.texture);
      gl.uniform1i(at.displayDye, 0);
      gl.uniform1f(at.high, state.high);
      gl.uniform1f(at.derez, state.derez);
      gl.uniform1f(at.cell, cell);
      gl.drawArrays(gl.TRIANGLES, 0, 3);

      current = 1 - current;
    },

    release() {
      for (const t of targets ?? []) {
        gl.deleteTexture(t.texture);
        gl.deleteFramebuffer(t.framebuffer);
      }
      gl.deleteTexture(lattice);
      gl.deleteProgram(update);
      gl.deleteProgram(display);
      gl.deleteBuffer(buffer);
    },
  };
}
