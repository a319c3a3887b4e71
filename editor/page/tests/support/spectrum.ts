// What a take holds in frequency: its long-term spectrum in third-octave bands, and the partials that fold back from
// above half the sample rate, which move against a pitch bend while every true partial moves with it.

export const SPECTRUM_RATE = 48000;
const FRAME = 4096;
const BIN_HZ = SPECTRUM_RATE / FRAME;
/**
 * Frames short enough that a folded partial, which moves fast, stays within about a bin over one of them, and far
 * enough apart that it moves about a bin from one to the next.
 */
const FOLD_FRAME = 1024;
/** Third-octave bands from 50 Hz to 16 kHz. */
const BAND_CENTRES = Array.from({ length: 26 }, (_, band) => 50 * 2 ** (band / 3));
/** A band this far below the loudest one counts as empty, so that silence on both sides does not differ. */
const BAND_FLOOR_DB = -50;
/** A partial counts only from this far below the loudest one in its frame. */
const PEAK_FLOOR_DB = -100;
/** How far a partial must stand above the spectrum around it, so that peaks in noise do not count as partials. */
const PROMINENCE_DB = 12;
const SURROUNDING_BINS = 24;
/** How far, in bins, a partial may lie from where it is expected in the next frame. */
const MATCH_BINS = 0.5;
/** How far the loudest partial is looked for in the next frame, to tell whether the note falls. */
const FALLING_BINS = 3;
/** How many frames in a row a folded partial must be followed. */
const FOLLOWED_FRAMES = 8;
/** How many reflections about half the sample rate are looked for. */
const REFLECTIONS = 2;

const hann = (size: number) =>
  Float64Array.from({ length: size }, (_, i) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / size));
const WINDOWS: Record<number, Float64Array> = { [FRAME]: hann(FRAME), [FOLD_FRAME]: hann(FOLD_FRAME) };

/** The power spectrum of one frame of each channel, summed, from `start`; bins 0 to size / 2. */
function framePower(channels: readonly Float32Array[], start: number, size = FRAME): Float64Array {
  const window = WINDOWS[size]!;
  const power = new Float64Array(size / 2 + 1);
  const re = new Float64Array(size);
  const im = new Float64Array(size);
  for (const channel of channels) {
    for (let i = 0; i < size; ++i) re[i] = (channel[start + i] ?? 0) * window[i]!;
    im.fill(0);
    fft(re, im);
    for (let bin = 0; bin <= size / 2; ++bin) power[bin]! += re[bin]! ** 2 + im[bin]! ** 2;
  }
  return power;
}

/** An iterative radix-2 transform in place. */
function fft(re: Float64Array, im: Float64Array) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; ++i) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j]!, re[i]!];
      [im[i], im[j]] = [im[j]!, im[i]!];
    }
  }
  for (let size = 2; size <= n; size <<= 1) {
    const step = (-2 * Math.PI) / size;
    for (let start = 0; start < n; start += size) {
      for (let k = 0; k < size / 2; ++k) {
        const [c, s] = [Math.cos(step * k), Math.sin(step * k)];
        const [a, b] = [start + k, start + k + size / 2];
        const tr = re[b]! * c - im[b]! * s;
        const ti = re[b]! * s + im[b]! * c;
        [re[b], im[b]] = [re[a]! - tr, im[a]! - ti];
        [re[a], im[a]] = [re[a]! + tr, im[a]! + ti];
      }
    }
  }
}

/** The take's power in third-octave bands, in dB relative to its whole power, no lower than the floor below its loudest. */
export function bandSpectrum(channels: readonly Float32Array[]): number[] {
  const bands = new Float64Array(BAND_CENTRES.length);
  const frames = channels[0]?.length ?? 0;
  for (let start = 0; start + FRAME <= frames; start += FRAME / 2) {
    const power = framePower(channels, start);
    BAND_CENTRES.forEach((centre, band) => {
      const [low, high] = [centre * 2 ** (-1 / 6), centre * 2 ** (1 / 6)];
      for (let bin = Math.ceil(low / BIN_HZ); bin < high / BIN_HZ; ++bin) bands[band]! += power[bin]!;
    });
  }
  const whole = bands.reduce((sum, power) => sum + power, 0);
  const levels = Array.from(bands, (power) => 10 * Math.log10(power / whole));
  const floor = Math.max(...levels) + BAND_FLOOR_DB;
  return levels.map((level) => Math.max(level, floor));
}

/** How far two band spectra lie apart: the root mean square of their difference in dB. */
export function spectralDistance(a: readonly number[], b: readonly number[]): number {
  return Math.sqrt(a.reduce((sum, level, band) => sum + (level - b[band]!) ** 2, 0) / a.length);
}

interface Peak {
  bin: number; // interpolated
  power: number;
}

function peaksOf(power: Float64Array): Peak[] {
  const floor = Math.max(...power) * 10 ** (PEAK_FLOOR_DB / 10);
  // The mean of the log power around each bin, from running sums.
  const logSums = new Float64Array(power.length + 1);
  power.forEach((p, bin) => (logSums[bin + 1] = logSums[bin]! + Math.log(p + 1e-30)));
  const prominence = Math.log(10 ** (PROMINENCE_DB / 10));
  const peaks: Peak[] = [];
  for (let bin = 2; bin < power.length - 2; ++bin) {
    const p = power[bin]!;
    if (p <= floor || p <= power[bin - 1]! || p < power[bin + 1]! || p <= power[bin - 2]! || p < power[bin + 2]!)
      continue;
    const [low, high] = [Math.max(0, bin - SURROUNDING_BINS), Math.min(power.length, bin + SURROUNDING_BINS + 1)];
    if (Math.log(p) - (logSums[high]! - logSums[low]!) / (high - low) < prominence) continue;
    const [l, c, r] = [Math.log(power[bin - 1]!), Math.log(p), Math.log(power[bin + 1]!)];
    const offset = (0.5 * (l - r)) / (l - 2 * c + r) || 0;
    peaks.push({ bin: bin + offset, power: power[bin - 1]! + p + power[bin + 1]! });
  }
  return peaks;
}

/** The peak of the sorted list nearest to the bin, when it lies within `within` bins. */
function peakNear(peaks: readonly Peak[], bin: number, within = MATCH_BINS): Peak | undefined {
  let [low, high] = [0, peaks.length];
  while (low < high) {
    const middle = (low + high) >> 1;
    if (peaks[middle]!.bin < bin) low = middle + 1;
    else high = middle;
  }
  const nearest = [peaks[low - 1], peaks[low]]
    .filter((peak) => peak !== undefined)
    .sort((a, b) => Math.abs(a.bin - bin) - Math.abs(b.bin - bin))[0];
  return nearest && Math.abs(nearest.bin - bin) <= within ? nearest : undefined;
}

/**
 * The power of the partials that fold back against a rising pitch bend, in dB of the whole power, over the frames
 * from `from` to `to` (in samples), while the pitch rises by the factor `ratio` per second.
 *
 * A true partial at bin g moves to g x r in the next frame; one reflected m times about half the sample rate comes from
 * m x N - g and moves to g - (r - 1) x (m x N - g), down. A partial counts as folded when it follows such a path over
 * eight frames and no true partial could have made the same moves. Frames that cannot be followed, and those in which
 * the loudest partial falls, do not count; when none counts, the result is NaN.
 */
export function foldedPower(channels: readonly Float32Array[], from: number, to: number, ratio: number): number {
  const frames: { power: Float64Array; peaks: Peak[] }[] = [];
  for (let start = from; start + FOLD_FRAME <= to; start += FOLD_FRAME) {
    const power = framePower(channels, start, FOLD_FRAME);
    frames.push({ power, peaks: peaksOf(power) });
  }
  const r = ratio ** (FOLD_FRAME / SPECTRUM_RATE);
  const reflected = (bin: number, m: number) => bin - (r - 1) * (m * FOLD_FRAME - bin);
  // Whether a peak of the frame is where a true partial of the frame before would have moved to.
  const movedUp = (bin: number, frame: number) =>
    frame > 0 && peakNear(frames[frame - 1]!.peaks, bin / r) !== undefined;
  // Whether the peak goes on along the path over the next frames; a folded path must not pass through peaks that true
  // partials explain, as the next partial of a dense series does.
  const follows = (peak: Peak, frame: number, along: (bin: number) => number, folded = false) => {
    if (folded && movedUp(peak.bin, frame)) return false;
    let bin = peak.bin;
    for (let next = frame + 1; next < frame + FOLLOWED_FRAMES; ++next) {
      const found = peakNear(frames[next]!.peaks, along(bin));
      if (!found || (folded && movedUp(found.bin, next))) return false;
      bin = found.bin;
    }
    return true;
  };
  let whole = 0;
  let folded = 0;
  frames.slice(0, frames.length - FOLLOWED_FRAMES + 1).forEach(({ power, peaks }, frame) => {
    // Frames in which the note falls, as a pitch envelope or vibrato may make it, are not judged.
    const loudest = peaks.reduce((a, b) => (b.power > a.power ? b : a), peaks[0]!);
    const next = loudest && peakNear(frames[frame + 1]!.peaks, loudest.bin, FALLING_BINS);
    if (!loudest || (next && next.bin < loudest.bin - MATCH_BINS)) return;
    whole += power.reduce((sum, p) => sum + p, 0);
    for (const peak of peaks) {
      // A true partial that lies where the folded one goes would make the same moves.
      if (follows(peak, frame, (bin) => bin * r)) continue;
      for (let m = 1; m <= REFLECTIONS; ++m) {
        if (Math.abs(reflected(peak.bin, m) - peak.bin * r) <= 2 * MATCH_BINS) continue;
        if (!follows(peak, frame, (bin) => reflected(bin, m), true)) continue;
        folded += peak.power;
        break;
      }
    }
  });
  return 10 * Math.log10(folded / whole);
}
