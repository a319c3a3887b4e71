// What a listener hears of a stereo take at 48 kHz: its integrated loudness after ITU-R BS.1770, and its true peak.

/** A biquad in direct form I: b0, b1, b2, a1, a2. */
type Biquad = readonly [number, number, number, number, number];

// The K weighting at 48 kHz as the recommendation tabulates it: a shelf of about +4 dB above 1.5 kHz that stands in
// for the head, then a high-pass near 38 Hz.
const HEAD_SHELF: Biquad = [1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585];
const LOW_CUT: Biquad = [1, -2, 1, -1.99004745483398, 0.99007225036621];

export const LOUDNESS_RATE = 48000;
const BLOCK_SECONDS = 0.4;
const STEP_SECONDS = 0.1; // blocks overlap by 75 %
const ABSOLUTE_GATE_LUFS = -70;
const RELATIVE_GATE_LU = -10;
const LOUDNESS_OFFSET_DB = -0.691;

// True peak: four times oversampled by a Hann-windowed sinc of 12 taps per phase.
const OVERSAMPLING = 4;
const TAPS_PER_PHASE = 12;

function filtered(signal: ArrayLike<number>, [b0, b1, b2, a1, a2]: Biquad): Float64Array {
  const out = new Float64Array(signal.length);
  let x1 = 0, x2 = 0, y1 = 0, y2 = 0; // prettier-ignore
  for (let i = 0; i < signal.length; ++i) {
    const x = signal[i]!;
    const y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    [x2, x1, y2, y1] = [x1, x, y1, y];
    out[i] = y;
  }
  return out;
}

/** Splits interleaved stereo into its two channels. */
export function channelsOf(interleaved: Float32Array): [Float32Array, Float32Array] {
  const frames = interleaved.length >> 1;
  const left = new Float32Array(frames), right = new Float32Array(frames); // prettier-ignore
  for (let i = 0; i < frames; ++i) [left[i], right[i]] = [interleaved[2 * i]!, interleaved[2 * i + 1]!];
  return [left, right];
}

const lufsOf = (meanSquare: number) => LOUDNESS_OFFSET_DB + 10 * Math.log10(meanSquare);

/** Integrated loudness in LUFS, gated; -Infinity when no block clears the absolute gate. */
export function integratedLoudness(channels: readonly Float32Array[]): number {
  const weighted = channels.map((channel) => filtered(filtered(channel, HEAD_SHELF), LOW_CUT));
  // A block is four steps, so the mean squares are summed a step at a time.
  const step = Math.round(STEP_SECONDS * LOUDNESS_RATE);
  const stepsPerBlock = Math.round(BLOCK_SECONDS / STEP_SECONDS);
  const steps: number[] = [];
  for (let start = 0; start + step <= (weighted[0]?.length ?? 0); start += step) {
    let energy = 0;
    for (const channel of weighted) for (let i = start; i < start + step; ++i) energy += channel[i]! ** 2;
    steps.push(energy);
  }
  const powers = steps
    .slice(stepsPerBlock - 1)
    .map((_, at) => steps.slice(at, at + stepsPerBlock).reduce((sum, energy) => sum + energy) / (step * stepsPerBlock));
  const mean = (list: number[]) => list.reduce((sum, power) => sum + power, 0) / list.length;
  const audible = powers.filter((power) => lufsOf(power) > ABSOLUTE_GATE_LUFS);
  if (audible.length === 0) return -Infinity;
  const gate = lufsOf(mean(audible)) + RELATIVE_GATE_LU;
  return lufsOf(mean(audible.filter((power) => lufsOf(power) > gate)));
}

const interpolator = Array.from({ length: OVERSAMPLING }, (_, phase) => {
  const halfWidth = (TAPS_PER_PHASE + 1) / 2;
  const taps = Array.from({ length: TAPS_PER_PHASE }, (_, tap) => {
    const t = tap - (TAPS_PER_PHASE - 1) / 2 + phase / OVERSAMPLING; // from the point, in samples
    const window = 0.5 + 0.5 * Math.cos((Math.PI * t) / halfWidth);
    return t === 0 ? 1 : (window * Math.sin(Math.PI * t)) / (Math.PI * t);
  });
  const sum = taps.reduce((total, tap) => total + tap);
  return taps.map((tap) => tap / sum);
});

// No point between the samples can exceed the largest sample near it by more than this factor.
const LARGEST_GAIN = Math.max(...interpolator.map((taps) => taps.reduce((sum, tap) => sum + Math.abs(tap), 0)));

/** The largest magnitude between the samples as well as on them, as a factor of full scale. */
export function truePeak(channels: readonly Float32Array[]): number {
  let peak = 0;
  for (const channel of channels) for (const sample of channel) peak = Math.max(peak, Math.abs(sample));
  // Only the stretches near the largest samples can hold a higher point.
  const loud = peak / LARGEST_GAIN;
  for (const channel of channels) {
    let lastLoud = -TAPS_PER_PHASE;
    for (let i = 0; i < channel.length; ++i) {
      if (Math.abs(channel[i]!) >= loud) lastLoud = i;
      if (i < TAPS_PER_PHASE - 1 || i - lastLoud >= TAPS_PER_PHASE) continue;
      for (const taps of interpolator) {
        let sum = 0;
        for (let tap = 0; tap < TAPS_PER_PHASE; ++tap) sum += taps[tap]! * channel[i - tap]!;
        peak = Math.max(peak, Math.abs(sum));
      }
    }
  }
  return peak;
}
