// The glow's three programs: one triangle that covers the target, the dye
// update (flow, whirl, decay, injection) and the display (brightening and
// the derez dither).

export const VERTEX = `#version 300 es
in vec2 position;
out vec2 uv;
void main() {
  uv = position * 0.5 + 0.5;
  gl_Position = vec4(position, 0.0, 1.0);
}`;

// Value noise with its lattice in a texture: the hash of each lattice point
// is computed once (LATTICE_SIZE squared points, repeating), and one
// filtered read at a smoothstep-warped coordinate blends the four corners
// exactly as the noise's f*f*(3-2f) weights would. Four hashes with sin()
// per read were the glow's main cost on software GL.
export const LATTICE_SIZE = 256;

const NOISE = `
uniform sampler2D lattice;
float valueNoise(vec2 p) {
  vec2 c = floor(p);
  vec2 f = fract(p);
  vec2 w = f * f * (3.0 - 2.0 * f);
  return texture(lattice, (c + w + 0.5) / ${LATTICE_SIZE}.0).r;
}
float noise(vec2 p) {
  float sum = 0.0;
  float amplitude = 0.5;
  for (int i = 0; i < 4; i++) {
    sum += amplitude * valueNoise(p);
    p *= 2.0;
    amplitude *= 0.5;
  }
  return sum;
}`;

// hash(c) = fract(sin(dot(c, (127.1, 311.7))) * 43758.5453), for the lattice.
export function latticeValues(size = LATTICE_SIZE): Float32Array {
  const values = new Float32Array(size * size);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      const h = Math.sin(x * 127.1 + y * 311.7) * 43758.5453;
      values[y * size + x] = h - Math.floor(h);
    }
  return values;
}

export const UPDATE = `#version 300 es
precision highp float;
in vec2 uv;
out vec4 outColour;
uniform sampler2D dye;
uniform float time;
uniform float frameScale;
uniform float bass;
uniform vec2 whirlCentre;
uniform float whirlStrength;
uniform float bands[12];
uniform float dissipation;
uniform float injection;
${NOISE}
void main() {
  vec2 p = 2.0 * uv + vec2(0.0, 0.03 * time);
  const float e = 0.01;
  vec2 velocity = vec2(noise(p + vec2(0.0, e)) - noise(p - vec2(0.0, e)),
                       -(noise(p + vec2(e, 0.0)) - noise(p - vec2(e, 0.0)))) / (2.0 * e);
  vec2 r = uv - whirlCentre;
  float d = length(r) + 0.0001;
  velocity += whirlStrength * vec2(-r.y, r.x) / d * exp(-30.0 * d * d);
  float dt = (0.0016 + 0.0026 * bass) * frameScale;
  vec3 colour = texture(dye, uv - velocity * dt).rgb * 2.0 * pow(dissipation, frameScale);
  float y = clamp(uv.y, 0.0, 0.999);
  float energy = max(bands[int(12.0 * y)], 0.06);
  float mask = smoothstep(0.45, 0.92, noise(6.0 * uv + 0.05 * time));
  vec3 tint = mix(vec3(0.247, 0.561, 0.600), vec3(0.961, 0.953, 0.878), y);
  colour += tint * energy * mask * injection * frameScale * 0.8;
  outColour = vec4(min(colour, vec3(2.0)) * 0.5, 1.0);
}`;

export const DISPLAY = `#version 300 es
precision highp float;
in vec2 uv;
out vec4 outColour;
uniform sampler2D dye;
uniform float high;
uniform float derez;
uniform float cell;
const float bayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
void main() {
  vec3 dye = texture(dye, uv).rgb * 2.0;
  float luminance = (dye.r + dye.g + dye.b) * 0.333;
  float alpha = clamp(1.2 * luminance, 0.0, 1.0) * (0.85 + 0.3 * high);
  vec3 colour = dye * (0.9 + 0.4 * high);
  if (derez > 0.003) {
    vec2 c = floor(gl_FragCoord.xy / cell);
    int i = int(mod(c.y, 4.0)) * 4 + int(mod(c.x, 4.0));
    float threshold = (bayer[i] + 0.5) / 16.0;
    float levels = mix(48.0, 7.0, derez);
    colour = floor(colour * levels + threshold) / levels;
    alpha = floor(alpha * levels + threshold) / levels;
  }
  alpha = clamp(alpha, 0.0, 1.0);
  outColour = vec4(min(colour, vec3(1.0)) * alpha, alpha);
}`;
