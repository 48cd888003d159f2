#pragma once
// The signal model of the test-signal writer, for recordings in any audio format and in any
// condition a worn tape or a poor deck leaves them:
//   tape elements -> half periods with nominal durations (HalfPeriodWriter)
//   -> durations as played: speed, wow, jitter -> an ideal square wave in float at the output
//   rate -> deck filters, level, dropouts, DC offset, hiss, clipping (SignalRenderer)
//   -> quantisation to the file's sample format (AudioFileWriter).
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
};

// The deck's band-pass: the high-pass around 150 Hz, the low-pass around 3.5 kHz.
inline constexpr double kDeckHighPassHz = 150.0;
inline constexpr double kDeckLowPassHz = 3500.0;

// One half period: a nominal duration and its ideal level (+1 first half, -1 second half, or
// a gap level in between).
struct Half {
    double Seconds;
    float Level;
    bool DropoutStart = false;  // a dropout begins with this half
};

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
    // body from offset 16). False, nothing laid, for an image without the signature.
    bool TapeFile(std::span<const std::uint8_t> lvt);

    std::vector<Half>& Halves() { return halves_; }

private:
    void Period(double first, double second);
    HalfTiming timing_;
    FileLayout layout_;
    float gap_level_;
    std::size_t dropouts_per_pilot_;
    Random random_;
    std::vector<Half> halves_;
};

// How the second channel of a stereo recording is made.
enum class OtherChannel { Same, Dead, NoiseOnly, Inverted };

// Turns half periods into frames of float samples in [-1, 1] (full scale) at the output rate,
// one or two channels interleaved, the signal in the first. Frames go to the sink in blocks;
// a sink that returns false stops the rendering.
class SignalRenderer {
public:
    using Sink = std::function<bool(std::span<const float> interleaved, std::size_t frames)>;

    SignalRenderer(double rate, int channels, OtherChannel other, const Conditions& conditions,
                   std::uint64_t seed, Sink sink);

    bool Render(std::span<const Half> halves);  // false once the sink has refused
    bool Finish();                              // the last part-filled sample and block

    std::uint64_t Frames() const { return frames_; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double Process(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    void Emit(float level, double samples);
    void Sample(double ideal);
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
    std::size_t dropout_left_ = 0, dropout_length_;
    bool ok_ = true;
    std::uint64_t frames_ = 0;
    std::vector<float> block_;
};

}  // namespace korvel::testsignal
