#pragma once
// The signal model of the test-signal writer, for recordings in any audio format and in any
// condition a worn tape or a poor deck leaves them:
//   tape elements -> half periods with nominal durations (HalfPeriodWriter)
//   -> durations as played: speed, wow, jitter -> an ideal square wave in float at the output
//   rate -> the tape: deck filters, level, a level control, dropouts, print-through ->
//   the capture: DC offset and steps, polarity flips, hum, clicks, hiss, clipping, a cut start
//   (SignalRenderer) -> quantisation to the file's sample format (AudioFileWriter).
// Sounds that are no tape (test tones, speech- or music-like noise) can come before the files.
// Everything random comes from one seed, so a case repeats exactly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvel::testsignal {

// Durations of half periods, in seconds; a period starts with its first half.
struct HalfTiming {
    double PilotFirst, PilotSecond;  // a short period of the pilot tone
    double OneFirst, OneSecond;      // each of the two short periods of a 1 bit
    double ZeroFirst, ZeroSecond;    // the long period of a 0 bit
    double StartFirstMin, StartFirstMax, StartSecond;  // the long period of a start bit; its
                                                       // first half drawn evenly from the range

    // What castool writes: 15 / 15 and 30 / 30 samples at 44.1 kHz.
    static HalfTiming Castool();
    // What the machine writes: first halves 2-10 % longer, start bits between bytes long.
    static HalfTiming Machine();
};

// Where one tape file's pilots and pauses fall.
struct FileLayout {
    double LeadSeconds;        // gap level before the header pilot
    std::size_t Pilot1Periods; // header pilot
    double PauseSeconds;       // gap level between the name header and the body pilot
    std::size_t Pilot2Periods; // body pilot
    double TailSeconds;        // gap level after the last byte
    // The machine's SAVE of a type EA file: the body in blocks of this many bytes (the last
    // one filled up with 1Ah), each after a pilot of Pilot2Periods with LeadSeconds of gap
    // before it and TailSeconds of gap after it. 0: one body, as castool sends it.
    std::size_t TextBlockBytes = 0;

    static FileLayout Castool();
    static FileLayout Machine();
};

// What the tape and the deck do to the signal. The defaults change nothing.
struct Conditions {
    double Speed = 1.0;        // playback speed: 1.1 plays 10 % fast, every half 1/1.1 as long
    double WowPercent = 0.0;   // depth of a slow sine wobble of the speed
    double WowHz = 0.5;        // its rate
    double JitterSamples = 0;  // each half longer or shorter by up to this (evenly drawn)
    bool Inverted = false;     // the whole signal upside down
    double HighPassHz = 0;     // deck's high-pass corner (0: none); a second-order Butterworth
    double LowPassHz = 0;      // deck's low-pass corner (0: none); a second-order Butterworth
    double Swing = 255;        // peak to peak of the clean signal, in levels of 255 (full scale)
    double DcOffset = 0;       // shift of the middle, in levels of 255, either way
    double HissSigma = 0;      // Gaussian noise, its sigma as a fraction of the swing
    std::size_t DropoutsPerPilot = 0;  // dropouts laid at random inside each pilot tone
    double DropoutSeconds = 0.004;     // how long each lasts
    double DropoutDepth = 0.05;        // fraction of the signal left during a dropout
    std::size_t DropoutsPerBody = 0;   // dropouts laid at random inside each tape file's body
    double BodyDropoutSeconds = 0.02;  // how long each lasts
    double BodyDropoutDepth = 0.15;    // fraction of the signal left during one

    // Mains hum: sines at HumHz and its second and third harmonic, each level the sine's peak
    // to peak as a fraction of the swing.
    double HumHz = 50;
    double HumLevel = 0, HumSecond = 0, HumThird = 0;
    // Clicks: spikes of 1 to 3 samples, at random moments ClicksPerSecond on average, each
    // ClickSize swings from the middle, up or down.
    double ClicksPerSecond = 0;
    double ClickSize = 2.5;
    // A deck's level control: at the start of every pilot the gain falls to LevelStart and
    // rises evenly to 1 over a second; from then on it pumps down by up to LevelPumpDb and
    // back, LevelPumpHz times a second. LevelStart 1 and LevelPumpDb 0: no level control.
    double LevelStart = 1.0;
    double LevelPumpDb = 0;
    double LevelPumpHz = 2;
    // Steps of the middle by DcStepSwings swings at random bytes of each body, up, then down,
    // then up again, and so on; each step stays.
    std::size_t DcStepsPerBody = 0;
    double DcStepSwings = 1.0;
    // The speed drifts evenly from BodySpeedFrom (the body pilot and the name header play at
    // it) to BodySpeedTo across each body, on top of Speed.
    double BodySpeedFrom = 1.0, BodySpeedTo = 1.0;
    // Print-through from the tape's neighbouring layers: a copy of the tape signal at
    // PrintThroughDb (below 0) heard PrintThroughSeconds before and/or after the original.
    double PrintThroughDb = 0;  // 0: none
    double PrintThroughSeconds = 1.5;
    bool PrintBefore = true, PrintAfter = true;
    // Sounds before the first file: TestToneSeconds of sine pairs (440 + 660 Hz for the first
    // half, 1500 + 1470 Hz for the second), then NoiseSeconds of speech-like noise (noise
    // from 300 Hz to 3 kHz in syllables of 0.1-0.35 s), music-like noise (three tones that
    // change note every 0.2-0.6 s) or both at once; each about the swing peak to peak.
    double TestToneSeconds = 0;
    double NoiseSeconds = 0;
    enum class Noise { Speech, Music, Both } NoiseKind = Noise::Both;
    double CutSeconds = 0;      // the recording starts this far into the rendered side
    double FlipAtSeconds = -1;  // the tape signal upside down from this time of the written
                                // recording on (below 0: never)
};

// The deck's band-pass: the high-pass around 150 Hz, the low-pass around 3.5 kHz.
inline constexpr double kDeckHighPassHz = 150.0;
inline constexpr double kDeckLowPassHz = 3500.0;

// One half period: a nominal duration and its ideal level (+1 first half, -1 second half, or
// a gap level in between).
struct Half {
    double Seconds;
    float Level;
    std::uint8_t Marks = 0;  // what begins with this half: a sum of the marks below
};
inline constexpr std::uint8_t kPilotDropout = 1;  // a pilot's dropout
inline constexpr std::uint8_t kBodyDropout = 2;   // a body's dropout
inline constexpr std::uint8_t kPilotStart = 4;    // a pilot tone: the level control starts over
inline constexpr std::uint8_t kDcStep = 8;        // a step of the middle

// A small seeded generator, the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    double Uniform();   // [0, 1)
    double Gaussian();  // mean 0, sigma 1

private:
    std::uint64_t state_;
    bool have_spare_ = false;
    double spare_ = 0;
};

// Lays tape elements out as half periods.
class HalfPeriodWriter {
public:
    HalfPeriodWriter(HalfTiming timing, FileLayout layout, float gap_level,
                     const Conditions& conditions, std::uint64_t seed);

    void Gap(double seconds);          // one stretch at the gap level
    void Pilot(std::size_t periods);   // short periods, dropouts laid inside
    void Byte(std::uint8_t value);     // start bit, 8 bits LSB first, two stop bits 1
    // A whole tape file from an LVT image (castool's order: both pilots, the name header, the
    // body from offset 16; a type EA body in blocks when the layout asks). Body dropouts, DC
    // steps and the speed ramp are laid on the body. False, nothing laid, for an image
    // without the signature.
    bool TapeFile(std::span<const std::uint8_t> lvt);

    std::vector<Half>& Halves() { return halves_; }

private:
    void Period(double first, double second);
    void MarkBody(std::size_t count, std::uint8_t mark);
    void RampBody(std::size_t file_begin);
    HalfTiming timing_;
    FileLayout layout_;
    float gap_level_;
    Conditions c_;
    Random random_;
    std::vector<Half> halves_;
    std::vector<std::size_t> body_bytes_;  // where each byte of the current body begins
};

// A second-order filter section, direct form II transposed.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double Process(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    // A Butterworth high-pass or low-pass at `hz` (kept below the Nyquist frequency).
    static Biquad Butterworth(double rate, double hz, bool high);
};

// How the second channel of a stereo recording is made. Own: a side of its own (other files
// or other seeded damage), rendered as a mono side (see test_signal_side.h).
enum class OtherChannel { Same, Dead, NoiseOnly, Inverted, Own };

// Turns half periods into frames of float samples in [-1, 1] (full scale) at the output rate,
// one or two channels interleaved, the signal in the first. Frames go to the sink in blocks;
// a sink that returns false stops the rendering.
class SignalRenderer {
public:
    using Sink = std::function<bool(std::span<const float> interleaved, std::size_t frames)>;

    SignalRenderer(double rate, int channels, OtherChannel other, const Conditions& conditions,
                   std::uint64_t seed, Sink sink);

    bool Render(std::span<const Half> halves);  // false once the sink has refused
    bool Prelude();  // the test tones and the noise the conditions ask for, before any half
    bool Finish();   // the last part-filled sample, the print-through's tail, the last block

    std::uint64_t Frames() const { return frames_; }

private:
    // What the tape holds at one moment: its signal (which print-through copies) and the
    // middle's steps (which it does not).
    struct Tape {
        double Signal = 0, Step = 0;
    };
    void Emit(float level, double samples);
    void Sample(double ideal);
    void Taped(Tape now);
    void Output(Tape tape, double echo);
    double Gain();
    std::uint64_t NextClick();
    double Hum();
    double Click();
    bool Flush();

    double rate_;
    int channels_;
    OtherChannel other_;
    Conditions c_;
    Random random_;
    Sink sink_;
    bool high_pass_, low_pass_;
    Biquad hp_, lp_;
    double amplitude_, dc_, sigma_, played_seconds_ = 0;
    double acc_ = 0, fill_ = 0;
    std::size_t dropout_left_ = 0, dropout_length_, body_dropout_length_;
    double dropout_depth_ = 1;
    double dc_step_ = 0, dc_step_sign_ = 1;
    std::uint64_t since_pilot_;          // samples since the last pilot began
    double hum_phase_ = 0;               // in cycles of HumHz, [0, 1)
    std::uint64_t click_left_ = 0;       // samples to the next click
    std::size_t click_samples_ = 0;      // samples of the current click still to come
    double click_value_ = 0;
    std::vector<Tape> ring_;             // the tape's last samples, for print-through
    std::size_t before_, after_;         // print-through shifts in samples
    double echo_gain_;
    std::uint64_t taped_ = 0, out_ = 0;  // samples made on tape, samples gone out
    std::uint64_t cut_, flip_at_;        // in samples of output
    bool ok_ = true;
    std::uint64_t frames_ = 0;
    std::vector<float> block_;
};

}  // namespace korvel::testsignal
