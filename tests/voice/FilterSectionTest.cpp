/*
 * Checks the block-based filter section against slow models that work one sample at a time, and
 * against analytic frequency responses. FilterRig sends a continuous sine through renderFilters
 * and keeps the filter state between calls, so a test can change settings mid-note and render on.
 * FilterModel rebuilds the same signal path, delays included, so the two outputs can be subtracted
 * sample by sample. The later tests look at what happens when settings change: leftover sound,
 * clicks, and whether the result settles where a new note would be.
 */
#include "voice/filter/FilterSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <deque>
#include <numbers>
#include <utility>

#include "tests/support/ReferenceFir.h"
#include "tests/support/Signal.h"

namespace virela::test {
namespace {

using enum FilterMode;
using enum FilterType;
using std::numbers::pi;

constexpr double kRate = 48000.0;

// Tests fill this by position, so the order of the fields matters.
struct FilterSettings {
    FilterCode code;
    float cutoffHz = 1000.0f, resonance = 0.0f, saturation = 0.0f, drive = 0.0f, keyTrack = 0.0f;
    bool locked = false;
    FilterModeMorph morph;
};

// As good as a wire: it turns a 1 kHz tone by less than a thousandth of a cycle.
constexpr FilterSettings kOpen{{StateVariable, Notch}, 24000.0f, 0.7f};

// A sine through the filter section.
struct FilterRig {
    // The second filter is nearly transparent by default, so tests see the first one. Where
    // precision matters they still account for it, as a notch at 0.49 of the sample rate with
    // damping 1 - 0.7 = 0.3.
    FilterSettings a, b = kOpen;
    double hz = 1000.0, level = 1.0;
    bool parallel = false;
    float pitchHz = 261.6f;
    const Block64* saturationMod = nullptr;
    RatioLockSet allowed{.ratios = {1.0, 1.5}, .count = 2};
    FilterSectionState state;
    // Runs on across render calls, which keeps the sine's phase continuous. Setting it to 0 makes
    // the next block start a note.
    int position = 0;

    double inputAt(int sample) const { return level * std::sin(2.0 * pi * hz * sample / kRate); }

    std::vector<float> render(int blocks) {
        // The controls are rebuilt on each call, so a change to the settings takes effect at the
        // next render.
        const auto steady = Block64::filled;
        const Block64 controls[][3] = {{steady(a.cutoffHz), steady(a.resonance), steady(a.drive)},
                                       {steady(b.cutoffHz), steady(b.resonance), steady(b.drive)}};
        const auto inputsOf = [](const FilterSettings& s, const Block64* c, const Block64* mod) {
            return FilterInputs{s.code, c[0], c[1], c[2], s.saturation, mod, s.keyTrack, s.locked, s.morph};
        };
        std::vector<float> out;
        for (int n = 0; n < blocks; ++n) {
            // Must be read before the loop below advances the position.
            const BlockTiming timing{.noteStart = position == 0 ? 0 : -1};
            Block64 signal;
            for (float& sample : signal) sample = static_cast<float>(inputAt(position++));
            renderFilters(state,
                          {timing,
                           {inputsOf(a, controls[0], saturationMod), inputsOf(b, controls[1], nullptr)},
                           steady(pitchHz),
                           allowed,
                           parallel,
                           false},
                          signal);
            out.insert(out.end(), signal.begin(), signal.end());
        }
        return out;
    }

    double gainAt(double toneHz) {
        hz = toneHz;
        // Changing the tone makes the phase jump, so the first 32 blocks are thrown away while the
        // filters settle.
        render(32);
        return amplitudeAt(render(64), hz, kRate) / level;
    }
};

// The analogue prototype, with the warping of the trapezoidal rule.
std::complex<double> svfResponse(FilterMode mode, double cutoffHz, double damping, double hz) {
    // At the cutoff s is exactly i, so the low pass has a gain of 1 / damping there: 2 for a
    // damping of 0.5.
    const std::complex s(0.0, std::tan(pi * hz / kRate) / std::tan(pi * cutoffHz / kRate));
    // Low pass, high pass, band pass, notch: the order of the mode's numeric value, which the
    // tables below share.
    const std::complex<double> numerators[] = {1.0, s * s, s, s * s + 1.0};
    return numerators[static_cast<int>(mode)] / (s * s + damping * s + 1.0);
}

// The slow models below take one sample at a time and use the library's functions.

double svfModel(std::array<double, 2>& s, double x, double g, double k, FilterMode mode, std::optional<double> drive) {
    // The new outputs depend on each other within the same sample; this is that loop solved in
    // closed form. s[0] is the state of the band integrator and s[1] that of the low one.
    const double band = (s[0] + g * (x - s[1])) / (1.0 + g * (g + k)), low = s[1] + g * band;
    if (drive) {
        const double gain = 0.2 + 0.2 * *drive;
        // Has slope 1 at zero and levels off at 1 / gain, which is 5 without drive and 2.5 at a
        // drive of 1.
        const auto curve = [gain](double v) { return std::tanh(gain * v) / gain; };
        // An even curve, which makes the saturation lopsided. Only its change from one band state
        // to the next is added to the low state, so at a steady drive the additions cancel out and
        // nothing piles up.
        const auto even = [](double v) { return 0.5 * v * v / (1.0 + 0.25 * v * v); };
        const double bandState = s[0] + 2.0 * g * curve(x - k * band - low);
        s = {bandState, s[1] + 2.0 * g * curve(band) + 1.2 * *drive * (even(bandState) - even(s[0]))};
    } else {
        // The trapezoidal update. The saturating branch above keeps the same linear solution for
        // its outputs and bends only what goes into the states.
        s = {2.0 * band - s[0], 2.0 * low - s[1]};
    }
    // The notch is the sum of low and high, in which the low terms cancel.
    return std::array{low, x - k * band - low, band, x - k * band}[static_cast<int>(mode)];
}

// The array s holds the four stages' states; y[0] is the input after feedback, and y[1] to y[4]
// are the stage outputs. The last output is kept because the next step starts its estimate from
// it.
struct LadderModel {
    std::array<double, 4> s{};
    std::array<double, 5> y{};

    void step(double x, double g, double k) {
        const double gain = g / (1.0 + g), gain4 = std::pow(gain, 4), e = y[4], m = std::tanh(e);
        // What the four states alone contribute to the last output. The rest of it is y[0] times
        // gain4.
        const double stored = (((s[0] * gain + s[1]) * gain + s[2]) * gain + s[3]) / (1.0 + g);
        const auto curve = [](double t) { return t + 0.05 * (1.0 - t * t); };
        // Slightly lopsided: 0 maps to 0.05, while -1 and 1 stay where they are.
        const double slope = (1.0 - 0.1 * m) * (1.0 - m * m) * gain4 * k + 1.0;
        // The feedback depends on the output it produces. A single Newton step from the previous
        // output solves this, with slope as the derivative; as it is not repeated, the result
        // depends on y[4] from the sample before.
        y[0] = x - k * curve(std::tanh(e - (e - (x - curve(m) * k) * gain4 - stored) / slope));
        for (int n = 0; n < 4; ++n) {
            y[n + 1] = s[n] + (y[n] - s[n]) * gain;
            s[n] = 2.0 * y[n + 1] - s[n];
        }
    }

    double output(FilterMode mode, double k) const {
        // Feedback lowers the passband by 1 + k, and the low pass makes up for it. From k = 3.22,
        // a resonance of 0.7, that compensation fades to 0.86 at k = 4.37. The other modes mix the
        // stage outputs, the high pass with the binomial weights 1, -4, 6, -4, 1.
        return std::array{y[4] * std::lerp(1.0 + k, 0.86, std::clamp((k - 3.22) / 1.15, 0.0, 1.0)),
                          y[0] - 4 * y[1] + 6 * y[2] - 4 * y[3] + y[4], 4 * (y[2] - 2 * y[3] + y[4]),
                          y[0] - 2 * y[1] + 2 * y[2]}[static_cast<int>(mode)];
    }
};

// Delays by whole samples.
struct Delay {
    std::deque<double> line;

    // Starts full of zeros, so the first outputs are silent and each input comes out after exactly
    // this many calls.
    explicit Delay(int samples) : line(samples, 0.0) {}

    double operator()(double x) {
        line.push_back(x);
        const double y = line.front();
        line.pop_front();
        return y;
    }
};

// Eases a blend in and out. A saturation of 0.01 gives x = 0.198 further down, and so a share of
// about 0.09 for the saturating form.
double raisedCosine(double x) { return 0.5 - 0.5 * std::cos(pi * std::clamp(x, 0.0, 1.0)); }

// One filter with its cutoff at 1 kHz. Every form of its type comes out as late as the ladder with its poles, 16
// samples, and the drive after it adds 7.
struct FilterModel {
    FilterSettings f;
    // Each form has a state of its own, because both run side by side while they are blended.
    std::array<double, 2> plain{}, saturating{};
    LadderModel ladder;
    ReferenceOversampler outer{15, false}, inner{15, true}, doubled{31, true}, clipper{15, true};
    double previous = 0.0, boostRamp = 0.0;
    // Copies that are blended must line up, or they would partly cancel. The saturating form waits
    // only 6 samples because its two nested oversamplers take up the other ten.
    Delay toPlainForm{16}, toSaturatingForm{6}, clean{7};

    double stateVariable(double x) {
        // The low and high pass sit away from the nominal 1 kHz, as the cutoff voicing has it.
        const double cutoff = std::array{783.0, 1236.0, 1000.0, 1000.0}[static_cast<int>(f.code.mode)] / kRate;
        const auto step = [&](double w) {
            // The offset of 0.25 makes the curve lopsided. Subtracting atRest keeps silence at
            // zero, and dividing by the slope there leaves quiet signals at their level. Tiny
            // curves are skipped, since the quotient would approach zero over zero.
            const double curve = 0.9 * f.saturation, atRest = std::tanh(0.25 * curve);
            if (curve >= 1e-3) w = (std::tanh(curve * (w + 0.25)) - atRest) / (curve * (1.0 - atRest * atRest));
            // Two nested oversamplers run this at four times the sample rate, hence the quarter.
            return svfModel(saturating, w, std::tan(pi * cutoff / 4), 1.0 - f.resonance, f.code.mode, f.saturation);
        };
        // Both delays are fed on every sample, whichever form is heard.
        const double late = toPlainForm(x), saturatingInput = toSaturatingForm(x);
        double y = svfModel(plain, late, std::tan(pi * cutoff), 1.0 - f.resonance, f.code.mode, {});
        // A light saturation blends in only a share of the saturating form.
        if (f.saturation > 0.0f)
            y = std::lerp(y, outer(saturatingInput, [&](double u) { return inner(u, step); }),
                          raisedCosine((f.saturation - 1e-4) * 20.0));
        if (f.resonance <= 0.7f) return y;
        // True only on the first boosted sample. The ladder's estimate then starts from the
        // filter's present output instead of from zero.
        if (boostRamp == 0.0) ladder.y[4] = y;
        // Reaches 1 after 960 samples, 20 ms. At a resonance of 0.85 the ladder then has a share
        // of (0.85 - 0.7) / 0.3 = one half.
        boostRamp = std::min(1.0, boostRamp + 1.0 / 960.0);
        ladder.step(late, std::tan(pi * 1000.1401 / kRate), 4.6 * f.resonance);
        return std::lerp(y, ladder.y[4], (f.resonance - 0.7) / 0.3 * boostRamp);
    }

    double ladderStep(double u) {
        const double gain = 3.5 * f.saturation + 1.0, p = std::exchange(previous, u);
        // The mean of the tanh curve between the last input and this one, taken from its integral,
        // which reduces aliasing. For inputs almost equal the quotient loses its precision, so the
        // curve itself is used.
        const double mean = std::abs(u - p) > 1e-7
                                ? std::log(std::cosh(gain * u) / std::cosh(gain * p)) / (gain * (u - p))
                                : std::tanh(gain * u);
        // Dividing by tanh(gain) keeps a steady input of 1 at 1, however strong the saturation.
        // Without saturation the input goes in unchanged.
        ladder.step(f.saturation > 0.0f ? mean / std::tanh(gain) : u, std::tan(pi / 2 * 1000.0501 / kRate),
                    4.6 * f.resonance);
        return ladder.output(f.code.mode, 4.6 * f.resonance);
    }

    double operator()(double x) {
        const double y = f.code.type == Ladder ? doubled(x, [&](double u) { return ladderStep(u); }) : stateVariable(x);
        const double late = clean(y);
        if (f.drive == 0.0f) return late;
        const double d = f.drive;
        const auto clip = [d](double u) {
            // sin(atan(v)) is v / sqrt(1 + v * v), a soft clip towards 1. The second term removes
            // the offset that the 0.5 would leave in silence.
            return std::sin(std::atan((0.9 * u + 0.5) * d)) - std::sin(std::atan(0.5 * d));
        };
        // Scaled by the clip's own output at 0.5, so that an input of 0.5 comes out at a chosen
        // level: 0.65 / 1.6 = 0.41 for full drive. The clipped share grows with the drive and is
        // complete from 0.051 on; at 0.02 it is 0.38.
        const double level = (0.15 * d + 0.5) / (0.6 * d + 1.0) / clip(0.5), share = std::min(1.0, (d - 0.001) * 20.0);
        return std::lerp(late, clipper(y, [&](double u) { return clip(u) * level; }), share);
    }
};

TEST(FilterSection, EveryFormFollowsItsEquations) {
    struct Case {
        FilterType type;
        float resonance, saturation, drive;
    };
    // Between them the cases reach the plain and saturating forms, their partial blend, the boost
    // with and without saturation, the partial and full drive, and the ladder with and without
    // saturation.
    const Case cases[] = {{StateVariable, 0.3f, 0, 0},
                          {StateVariable, 0.6f, 0.6f, 0},
                          {StateVariable, 0.1f, 0.01f, 1},
                          {StateVariable, 0.85f, 0, 0.02f},
                          {StateVariable, 0.9f, 0.3f, 0},
                          {Ladder, 0.2f, 0, 0.5f},
                          {Ladder, 0.8f, 1, 0}};
    for (const Case& c : cases) {
        for (const FilterMode mode : {LowPass, HighPass, BandPass, Notch}) {
            FilterRig rig{
                .a = {{c.type, mode}, 1000.0f, c.resonance, c.saturation, c.drive}, .hz = 1370.0, .level = 1.5};
            FilterModel model{rig.a};
            std::array<double, 2> second{};
            // The second filter runs in series after the first and adds the same delays of 16 and
            // 7 samples.
            Delay toSecond(16), afterSecond(7);
            std::vector<float> expected;
            for (int i = 0; i < 24 * kBlockSize; ++i)
                expected.push_back(static_cast<float>(afterSecond(
                    svfModel(second, toSecond(model(rig.inputAt(i))), std::tan(pi * 0.49), 0.3, Notch, {}))));
            // Compared from the very first sample, so start-up has to match as well as the steady
            // tone.
            EXPECT_LT(differenceDb(rig.render(24), expected), -85.0)
                << &c - cases << ", mode " << static_cast<int>(mode);
        }
    }
}

TEST(FilterSection, SaturationLeavesNothingInTheFilterOnceTheSoundStops) {
    for (const FilterMode mode : {LowPass, BandPass}) {
        // A lopsided curve can leave a standing offset behind, which a low pass would let through.
        FilterRig rig{.a = {{StateVariable, mode}, 200.0f, 0.1f, 1.0f}, .hz = 110.0, .level = 0.86};
        rig.render(40);
        rig.level = 0.0;
        rig.render(100);
        EXPECT_LT(peak(rig.render(1)), 1e-5) << static_cast<int>(mode);
    }
}

TEST(FilterSection, APartThatComesBackStartsFromSilence) {
    // A part that is not heard rests where it stopped, and must not play that back when it returns: the form that a
    // note switches to at once, and the resonance boost's ladder.
    const struct {
        const char* part;
        FilterSettings heard;
        void (*rest)(FilterSettings&);
        bool atNote;
    } cases[] = {
        {"the saturating form",
         {{StateVariable, LowPass}, 400.0f, 0.1f, 0.6f},
         [](auto& f) { f.saturation = 0; },
         true},
        {"the plain form", {{StateVariable, LowPass}, 400.0f, 0.1f, 0.0f}, [](auto& f) { f.saturation = 0.6f; }, true},
        {"the boost", {{StateVariable, LowPass}, 400.0f, 0.9f}, [](auto& f) { f.resonance = 0.5f; }, false},
    };
    for (const auto& c : cases) {
        // The same, once with a note and once in silence.
        std::array<std::vector<float>, 2> returns;
        // The two runs differ only in whether there was a note before the rest. Any difference
        // once the part returns is therefore something it had kept.
        for (const double level : {0.86, 0.0}) {
            FilterRig rig{.a = c.heard, .hz = 110.0, .level = level};
            rig.render(20);
            // The part must be switched off while the tone still sounds. If silence came first, it
            // would ring out by itself and have nothing left to hide.
            c.rest(rig.a);
            rig.render(40);
            rig.level = 0.0;
            rig.render(300);
            if (c.atNote) rig.position = 0;
            rig.a = c.heard;
            returns[level > 0.0 ? 0 : 1] = rig.render(20);
        }
        double difference = 0.0;
        for (std::size_t i = 0; i < returns[0].size(); ++i)
            difference = std::max(difference, std::abs(double{returns[0][i]} - returns[1][i]));
        EXPECT_LT(difference, 1e-6) << c.part;
    }
}

TEST(FilterSection, CutoffIsVoicedAndTracksTheKey) {
    struct Case {
        FilterMode mode;
        float cutoffHz, keyTrack, pitchHz;
        double actualHz;
    };
    // Some cutoffs lie at the geometric mean of two table points, such as 5656.854 between 4000
    // and 8000, where the factor is the plain average of its neighbours. Half tracking one octave
    // above 261.6 Hz goes halfway from 1 to 2, giving 1.5; full negative tracking one octave below
    // doubles the cutoff.
    const Case cases[] = {
        {LowPass, 60, 0, 100, 60 * 0.74},
        {LowPass, 5656.854f, 0, 100, 5656.854 * (0.807 + 0.822) / 2},
        {LowPass, 20000, 0, 100, 20000},
        {HighPass, 158.1139f, 0, 100, 158.1139 * (1.179 + 1.28) / 2},
        {HighPass, 15099.67f, 0, 100, 15099.67 * (1.194 + 1) / 2},
        {BandPass, 1000, 0.5f, 523.2f, 1500},
        {Notch, 1000, -1, 130.8f, 2000},
    };
    for (const Case& c : cases) {
        FilterRig rig{.a = {{StateVariable, c.mode}, c.cutoffHz, 0.5f, 0, 0, c.keyTrack}, .pitchHz = c.pitchHz};
        for (const double hz : {0.9 * c.actualHz + 100.0, 1.1 * c.actualHz + 100.0}) {
            const double expected =
                std::abs(svfResponse(c.mode, c.actualHz, 0.5, hz) * svfResponse(Notch, 0.49 * kRate, 0.3, hz));
            EXPECT_NEAR(decibels(rig.gainAt(hz)), decibels(expected), 0.01) << c.cutoffHz;
        }
    }
}

TEST(FilterSection, ASweepAcrossTheVoicingTableMeetsEveryPoint) {
    // Neighbouring samples in one block lie far apart in the table, so each must find its own
    // place there.
    Block64 hz = Block64::filled(20.0f);
    const std::pair<float, float> points[] = {
        {100, 0.74f}, {500, 0.811f}, {1414.214f, 0.7845f}, {12000, 0.852f}, {30000, 1}};
    for (int i = 0; const auto& point : points) hz[i++] = point.first;
    const Block64 factor = filterCutoffComp(LowPass, hz);
    for (int i = 0; const auto& point : points) EXPECT_NEAR(factor[i++], point.second, 1e-5);
}

TEST(FilterSection, ALockedFilterPeaksOnAnAllowedRatioAndGlidesToTheNext) {
    for (const FilterMode mode : {LowPass, HighPass, BandPass}) {
        FilterRig rig{.a = {{StateVariable, mode}, 1300.0f, 0.6f, 0, 0, 1.0f, true}, .pitchHz = 200.0f};
        // At 200 Hz the ratios, repeated in octaves, allow 1200 (1.5 x 4) and 1600 (1 x 8), and
        // the nearer one wins. Key tracking plays no part, although it is set: it would turn 1450
        // into about 1109, which is nearer to 1200.
        for (const auto& [wantedHz, lockedHz] : {std::pair{1300.0f, 1200.0}, {1450.0f, 1600.0}}) {
            rig.a.cutoffHz = wantedHz;
            rig.render(64);
            EXPECT_GT(rig.gainAt(lockedHz), std::max(rig.gainAt(lockedHz * 0.995), rig.gainAt(lockedHz * 1.005)));
        }
    }

    CutoffLock lock;
    Block64 hz;
    lock.render(1000.0f, false, kRate, hz);
    // A change this small does not move the target, so the cutoff stays at exactly 1000.
    lock.render(1000.4f, false, kRate, hz);
    EXPECT_EQ(hz.last(), 1000.0f);
    lock.render(2000.0f, false, kRate, hz);
    // The glide approaches its goal exponentially over 384 samples. The block's first sample is
    // still at 1000, so its last is 63 steps along, at about 1151.
    EXPECT_NEAR(hz.last(), 2000.0 - 1000.0 * std::exp(-63.0 / 384.0), 0.05);
}

TEST(FilterSection, TheFaderBlendsTwoModes) {
    FilterRig rig{.a = {.code = {StateVariable, BandPass}, .morph = {true, 2, 2, 3, 0.25f}}};
    // The responses are added as complex numbers before the magnitude is taken, because the two
    // modes differ in phase.
    const auto expected = 0.75 * svfResponse(BandPass, 1000, 1, 700) + 0.25 * svfResponse(Notch, 1000, 1, 700);
    EXPECT_NEAR(rig.gainAt(700.0), std::abs(expected), 1e-3);
}

TEST(FilterSection, SideBySideTheFiltersAreLinedUpInTime) {
    // At this pitch the ladder's fifteen samples are half a cycle, and would cancel the other filter.
    const FilterSettings plain{{StateVariable, HighPass}, 20.0f}, ladder{{Ladder, HighPass}, 20.0f};
    for (const auto& [a, b] : {std::pair{plain, ladder}, {ladder, plain}})
        EXPECT_NEAR((FilterRig{.a = a, .b = b, .parallel = true}.gainAt(1600.0)), 1.0, 0.01);
    // Each side counts for half. The second filter, at 20 Hz, lets almost nothing of this tone
    // through, so half remains.
    EXPECT_NEAR((FilterRig{.a = plain, .b = {{}, 20.0f}, .parallel = true}.gainAt(1600.0)), 0.5, 0.01);
}

// A voice asks whether its filters still hold sound before it decides how a new note starts. What a form held when it
// stopped stays there, and means nothing.
TEST(FilterSection, RingsWhileAFormThatRunsStillHoldsSound) {
    const FilterSettings plain{{StateVariable, LowPass}, 400.0f, 0.1f}, saturating{plain.code, 400.0f, 0.1f, 0.6f};
    for (const auto& [first, then] : {std::pair{saturating, saturating}, {plain, saturating}, {saturating, plain}}) {
        FilterRig rig{.a = first, .hz = 110.0, .level = 0.5};
        rig.render(20);
        rig.a = then;
        rig.render(40);
        rig.level = 0.0;
        rig.render(1);
        // One silent block after the tone, the form now running must still report its sound. After
        // 400 more it must not, even if the other form stopped with a full state.
        EXPECT_GT(rig.state.filters[0].ringing(), 0.01f) << then.saturation;
        rig.render(400);
        EXPECT_LT(rig.state.ringing(), 1e-4f) << first.saturation << " then " << then.saturation;
    }
}

TEST(FilterSection, NoChangeOnAHeldNoteClicksAndEachEndsWhereANewNoteWouldBe) {
    // Static, so that a lambda without captures can take its address and still convert to a
    // function pointer.
    static const Block64 modulation = Block64::filled(0.002f);
    const std::pair<const char*, void (*)(FilterRig&)> changes[] = {
        {"mode", [](FilterRig& rig) { rig.a.code.mode = HighPass; }},
        {"type", [](FilterRig& rig) { rig.a.code.type = rig.a.code.type == Ladder ? StateVariable : Ladder; }},
        {"saturation", [](FilterRig& rig) { rig.a.saturation = 0.02f - rig.a.saturation; }},
        {"saturation cable", [](FilterRig& rig) { rig.saturationMod = &modulation; }},
        {"drive", [](FilterRig& rig) { rig.a.drive = 0.6f; }},
        {"route", [](FilterRig& rig) { rig.parallel = true; }},
    };
    const FilterSettings starts[] = {{{StateVariable}, 2000.0f},
                                     {{StateVariable}, 2000.0f, 0.0f, 0.02f},
                                     {{StateVariable}, 2000.0f, 0.8f},
                                     {{Ladder}, 2000.0f, 0.3f}};
    for (const FilterSettings& start : starts) {
        for (const auto& [name, change] : changes) {
            FilterRig rig{.a = start, .hz = 90.0, .level = 0.5};
            // Copied before anything is rendered, so it plays the changed settings from its first
            // sample.
            FilterRig fresh = rig;
            change(fresh);
            // The last sample before the change is kept, so that the step across the change is
            // measured too. The sine's own largest step is about 0.006, half the limit.
            std::vector<float> signal{rig.render(50).back()};
            change(rig);
            for (const float sample : rig.render(30)) signal.push_back(sample);
            EXPECT_LT(largestStep(signal), 0.012) << name << " from " << &start - starts;
            // 80 blocks match the 50 and 30 of the other rig, so both are at the same phase when
            // they are compared.
            fresh.render(80);
            EXPECT_LT(differenceDb(rig.render(8), fresh.render(8)), -60.0) << name << " from " << &start - starts;
        }
    }
}

}  // namespace
}  // namespace virela::test
