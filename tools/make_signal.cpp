// korvel-signal: writes the cassette recording of an LVT tape image as an 8-bit unsigned mono
// WAV file, with the timing and levels given on the command line; or, with any of the side
// options, a whole side of several images in any audio format and worn-tape condition.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/test_signal.h"
#include "tools/test_signal_basic.h"
#include "tools/test_signal_side.h"

namespace {

// Goes to stdout when asked for with --help and to stderr after a mistake. The defaults and limits
// quoted in the text are not tied to the parsing in main, so a change to one has to be made in the
// other too.
void Usage(std::FILE* out) {
    // fputs prints the text as it stands; a printf format would take the percent signs in it for
    // conversions.
    std::fputs(
        "usage: korvel-signal IN.LVT OUT.WAV [options]\n"
        "  --rate N        samples a second in the WAV header (default 44100)\n"
        "  --short H[,L]   high and low samples of a short period (default 15,15)\n"
        "  --long H[,L]    high and low samples of a long period (default twice the short)\n"
        "  --pilot1 N      short periods before the name header (default 2000)\n"
        "  --pilot2 N      short periods before the addresses (default 1000)\n"
        "  --gap N         samples between the name header and the second pilot (default 20000)\n"
        "  --gap-low       hold the gap low instead of high\n"
        "  --lead N        low samples before the first pilot (default 0)\n"
        "  --tail N        low samples after the last byte (default 0)\n"
        "  --high V        sample value of the high level (default 255, above 128)\n"
        "  --low V         sample value of the low level (default 0, 128 or below)\n"
        "  --invert        write the signal upside down\n"
        "\n"
        "usage: korvel-signal IN.LVT... OUT [side options]\n"
        "Any of the options below writes a whole side instead: every IN.LVT in turn, through\n"
        "libsndfile, all random choices drawn from --seed. Of the options above, --rate,\n"
        "--pilot1, --pilot2, --invert and --lead (samples at the gap level before the first\n"
        "file, which move every file by that much) apply; the others belong to the plain\n"
        "writer alone.\n"
        "  --format F      wav, wavex (WAVE_FORMAT_EXTENSIBLE), w64, aiff or flac (default wav)\n"
        "  --bits B        8, 16, 24, 32 or float (default 8; flac up to 24)\n"
        "  --stereo C      two channels, the second: same, dead, noise, inverted, other (the\n"
        "                  same files with damage drawn from --other-seed) or other:A.LVT,...\n"
        "                  (those files instead, in the same conditions)\n"
        "  --other-seed N  seed of the second channel of --stereo other (default 2)\n"
        "  --other-hiss F  hiss of the second channel of --stereo other (default: --hiss)\n"
        "  --chunks        chunks ahead of the samples: LIST/INFO and bext in wav, LIST/INFO in\n"
        "                  wavex, NAME and ANNO in aiff (none in w64 or flac: refused)\n"
        "  --timing T      castool (15/15, 30/30 samples at 44.1 kHz, castool's pilots and\n"
        "                  pause) or machine (first halves longer, long start bits, the\n"
        "                  machine's pilots and gaps) (default castool)\n"
        "  --file-gap S    seconds between two files (default 2)\n"
        "  --gap-level L   high, low or middle: where every gap sits (default high)\n"
        "  --add-basic N   one more file after the others: a BASIC program N bytes long\n"
        "  --seed N        seed of every random choice (default 1)\n"
        "  --swing L       peak to peak in levels of 255 (default 255)\n"
        "  --dc L          DC offset in levels of 255, either way (default 0)\n"
        "  --hiss F        Gaussian noise, sigma as a fraction of the swing (default 0)\n"
        "  --band-pass     a deck's: high-pass at 150 Hz and low-pass at 3.5 kHz\n"
        "  --high-pass HZ  a high-pass of its own; --low-pass HZ a low-pass\n"
        "  --speed F       playback speed, 1.1 = 10 % fast (default 1)\n"
        "  --wow P[,HZ]    speed wobbling by P % at HZ (default 0.5 Hz)\n"
        "  --jitter N      each half period up to N samples longer or shorter\n"
        "  --dropouts N[,MS]  N dropouts of MS milliseconds (default 4) in each pilot\n"
        "  --body-dropouts N[,MS[,DEPTH]]  N dropouts in each file's body, MS milliseconds\n"
        "                  long (default 20), DEPTH the fraction of the signal left (default 0.15)\n"
        "  --hum L[,HZ[,L2[,L3]]]  mains hum at HZ (default 50), its second and third\n"
        "                  harmonic at L2 and L3: each peak to peak as a fraction of the swing\n"
        "  --clicks R[,S]  R clicks a second on average, spikes of 1-3 samples S swings from\n"
        "                  the middle (default 2.5)\n"
        "  --level-control G[,DB[,HZ]]  a deck's level control: the gain at G at each pilot's\n"
        "                  start, rising to 1 over a second, then pumping down by DB (default\n"
        "                  0) and back HZ times a second (default 2)\n"
        "  --dc-steps N[,S]  N steps of the middle by S swings (default 1) inside each body,\n"
        "                  up, down, up...\n"
        "  --speed-ramp A,B  the speed drifting from A to B across each body\n"
        "  --print-through DB[,S[,W]]  a copy of the signal at DB (below 0) S seconds\n"
        "                  (default 1.5) before, after or both (W, default both)\n"
        "  --noise-before S[,K]  S seconds of speech, music or both (K, default both) before\n"
        "                  the first file\n"
        "  --test-tones S  S seconds of sine pairs before the files: 440 + 660 Hz, then\n"
        "                  1500 + 1470 Hz\n"
        "  --cut S         the recording starts S seconds into the side\n"
        "  --flip-at S     the signal upside down from S seconds of the recording on\n"
        "Full scale clips: an offset or swing past it flattens the peaks. In 16 bits a\n"
        "swing of 16 steps is --swing 0.0623 (16 / 65536 of 255 levels).\n",
        out);
}

// The whole text must be one number: end != text turns down a text that does not begin with one,
// and *end a tail, as in 12x. A NaN fails the range comparisons. The value is stored even when the
// result is false, so a caller must not go on with it then.
bool Real(const char* text, double min, double max, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= min && value <= max;
}

// "A" or "A,B" of reals; B keeps its value when not given.
bool RealPair(const char* text, double max_a, double max_b, double& a, double& b) {
    // Both numbers have 0 as their lower limit. With "5," the part after the comma is empty, which
    // Real refuses, so a comma has to be followed by a number.
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) return Real(text, 0, max_a, a);
    // The first number is copied out because Real insists on reaching the end of its text and
    // would stop at the comma.
    const std::string first(text, comma);
    return Real(first.c_str(), 0, max_a, a) && Real(comma + 1, 0, max_b, b);
}

// "A[,B[,C...]]": at least `required` reals, each within its range; the ones not given keep
// their values.
struct Field {
    // Points at the caller's variable; what it holds before the call is the default for an item
    // left out.
    double* Value;
    // Both limits are themselves allowed.
    double Min, Max;
};
// Fields are filled from left to right as they are read, so a failure at the third item leaves the
// first two already changed. Too few items, too many, and empty ones are all refused.
bool Reals(const char* text, std::size_t required, std::initializer_list<Field> fields) {
    std::size_t given = 0;
    std::string rest = text;
    for (const Field& f : fields) {
        // The text has run out; the remaining fields keep what they had.
        if (rest.empty()) break;
        const auto comma = rest.find(',');
        const std::string item = rest.substr(0, comma);
        if (!Real(item.c_str(), f.Min, f.Max, *f.Value)) return false;
        ++given;
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        // A comma at the very end promises an item that is not there. For "20,50," the items 20
        // and 50 are read, then the rest is empty although a comma was found, and the text is
        // refused.
        if (comma != std::string::npos && rest.empty()) return false;
    }
    // Text left over means more items than fields. The count catches too few: with two required,
    // "1" leaves given at 1 and fails.
    return rest.empty() && given >= required;
}

// Read as a whole number instead of through Real, since a double cannot hold every 64-bit seed
// exactly.
bool Seed(const char* text, std::uint64_t& seed) {
    char* end = nullptr;
    seed = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

// A count given as a real: whole and within range.
bool Count(double value, std::size_t& count) {
    // 3 passes and 2.5 does not. The range must have been checked before the call, because
    // converting a double that does not fit the integer type is undefined; callers join this after
    // Reals with && for that reason.
    if (value != std::floor(value)) return false;
    count = static_cast<std::size_t>(value);
    return true;
}

// The name must match exactly, case included. When none does, value is left alone, unlike in Real
// and Number, which store what they read before judging it.
template <typename T>
bool Choice(const char* text, std::initializer_list<std::pair<const char*, T>> choices, T& value) {
    for (const auto& [name, v] : choices)
        if (std::strcmp(text, name) == 0) {
            value = v;
            return true;
        }
    return false;
}

// The last entry of files is the output and the ones before it are inputs, so the list must not be
// empty; main checks that. The result is the exit code of the program. Nothing is written until
// all inputs have been read.
int WriteWholeSide(const std::vector<const char*>& files, korvel::testsignal::Side& side,
                   std::size_t basic_bytes, const std::vector<std::string>& other_files) {
    using namespace korvel::testsignal;
    // The list is filled only by --stereo other:A.LVT,... and is otherwise empty, which leaves
    // side.OtherFiles as it was.
    for (const std::string& name : other_files) {
        std::vector<std::uint8_t> lvt;
        if (!ReadFile(name, lvt)) {
            std::fprintf(stderr, "korvel-signal: cannot read %s\n", name.c_str());
            return 1;
        }
        side.OtherFiles.push_back(std::move(lvt));
    }
    // Written as i + 1 < size to stop before the output name, and so that no subtraction on an
    // unsigned size can wrap. With only an output name, as --add-basic allows, the loop does not
    // run.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        std::vector<std::uint8_t> lvt;
        if (!ReadFile(files[i], lvt)) {
            std::fprintf(stderr, "korvel-signal: cannot read %s\n", files[i]);
            return 1;
        }
        side.Files.push_back(std::move(lvt));
    }
    // Added after the files that were read, so it comes last on the side. It is made from the
    // side's own seed, and 0 bytes stands for no program at all.
    if (basic_bytes > 0) side.Files.push_back(BasicImageOfLength("BASIC", basic_bytes, side.Seed));
    std::string error;
    if (!WriteSide(files.back(), side, error)) {
        std::fprintf(stderr, "korvel-signal: cannot write %s: %s\n", files.back(), error.c_str());
        return 1;
    }
    return 0;
}

// Decimal digits only up to the end of the text, with max itself allowed. As with Real, value is
// overwritten even when the answer is false.
bool Number(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && value <= max;
}

// "H" or "H,L".
bool Pair(const char* text, std::size_t& high, std::size_t& low) {
    const char* comma = std::strchr(text, ',');
    // Read into locals first, so high and low change only when the whole text is good.
    unsigned long h = 0, l = 0;
    if (comma == nullptr) {
        // A half period of 0 samples is refused here and below, as it would leave the level no
        // time at all.
        if (!Number(text, 1u << 20, h) || h == 0) return false;
        // One number serves for both halves: "15" gives 15 high and 15 low, while "20,10" gives 20
        // high and 10 low.
        l = h;
    } else {
        const std::string first(text, comma);
        if (!Number(first.c_str(), 1u << 20, h) || !Number(comma + 1, 1u << 20, l) || h == 0 || l == 0)
            return false;
    }
    high = h;
    low = l;
    return true;
}

}  // namespace

// One pass over the arguments fills the settings of both writers, and only afterwards is one of
// them chosen, so options and file names may come in any order. Exit codes are 0 for success or
// help, 1 for a file that cannot be read, used or written, and 2 for a mistake on the command
// line.
int main(int argc, char** argv) {
    using namespace korvel::testsignal;
    std::vector<const char*> files;
    Timing timing;
    Levels levels;
    unsigned long rate = 44100;
    // The default long period depends on the short one, which may come later on the command line,
    // so it is worked out after the loop unless this is set.
    bool long_given = false;
    // Side options: any one of them writes a whole side; the plain writer's own are refused.
    Side side;
    bool whole_side = false;
    // Holds the name of the latest option that only the plain writer knows, for the message that
    // refuses it beside side options.
    const char* plain_only = nullptr;
    // Tell a pilot length that was asked for from the default in timing, which must not replace
    // the length that belongs to the side's layout.
    bool pilot1_given = false, pilot2_given = false;
    unsigned long basic_bytes = 0;
    std::vector<std::string> other_files;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Only says that another argument follows, not that it suits the option; each branch
        // judges its own value.
        const bool has_value = i + 1 < argc;
        unsigned long v = 0;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--invert") {
            // Does not choose a writer: the plain one takes it from levels, and for a side it is
            // copied over after the loop.
            levels.Inverted = true;
        } else if (arg == "--gap-low") {
            timing.GapHigh = false;
            plain_only = argv[i];
        } else if (arg == "--chunks") {
            side.Format.ExtraChunks = whole_side = true;
        } else if (arg == "--band-pass") {
            side.Worn.HighPassHz = kDeckHighPassHz;
            side.Worn.LowPassHz = kDeckLowPassHz;
            whole_side = true;
        } else if (!has_value && arg.rfind("--", 0) == 0) {
            // An option at the very end has nothing to take. This test stands after the options
            // without values and before those with one, which is what lets the branches below use
            // argv[++i] without running past the arguments.
            ok = false;
        } else if (arg == "--rate") {
            // The limit keeps the rate within the 32 bits it is narrowed to for the plain WAV
            // file. A side has a lower limit, checked after the loop when it is known which writer
            // is wanted.
            ok = Number(argv[++i], 4000000000ul, rate) && rate > 0;
        } else if (arg == "--short") {
            // Taken before ++i moves on, so that it holds the option's name and not its value. The
            // same order is kept in the other branches that set it.
            plain_only = argv[i];
            ok = Pair(argv[++i], timing.ShortHigh, timing.ShortLow);
        } else if (arg == "--long") {
            plain_only = argv[i];
            ok = Pair(argv[++i], timing.LongHigh, timing.LongLow);
            long_given = true;
        } else if (arg == "--pilot1") {
            ok = Number(argv[++i], 1u << 24, v);
            timing.Pilot1Periods = v;
            // Marks the length as given even when it equals the default, so that it also overrides
            // the layout of a side.
            pilot1_given = true;
        } else if (arg == "--pilot2") {
            ok = Number(argv[++i], 1u << 24, v);
            timing.Pilot2Periods = v;
            pilot2_given = true;
        } else if (arg == "--gap") {
            plain_only = argv[i];
            ok = Number(argv[++i], 1u << 30, v);
            timing.GapSamples = v;
        } else if (arg == "--lead") {
            ok = Number(argv[++i], 1u << 30, v);
            timing.LeadSamples = v;
        } else if (arg == "--tail") {
            plain_only = argv[i];
            ok = Number(argv[++i], 1u << 30, v);
            timing.TailSamples = v;
        } else if (arg == "--high") {
            plain_only = argv[i];
            // High starts at 129 and low ends at 128, so whatever pair is accepted, high lies
            // above low.
            ok = Number(argv[++i], 255, v) && v > 128;
            levels.High = static_cast<std::uint8_t>(v);
        } else if (arg == "--low") {
            plain_only = argv[i];
            ok = Number(argv[++i], 128, v);
            levels.Low = static_cast<std::uint8_t>(v);
        } else if (arg == "--format") {
            ok = Choice<Container>(argv[++i], {{"wav", Container::Wav},
                                               {"wavex", Container::WavExtensible},
                                               {"w64", Container::W64},
                                               {"aiff", Container::Aiff},
                                               {"flac", Container::Flac}},
                                   side.Format.Kind);
            whole_side = true;
        } else if (arg == "--bits") {
            ok = Choice<SampleFormat>(argv[++i], {{"8", SampleFormat::Int8},
                                                  {"16", SampleFormat::Int16},
                                                  {"24", SampleFormat::Int24},
                                                  {"32", SampleFormat::Int32},
                                                  {"float", SampleFormat::Float32}},
                                      side.Format.Samples);
            whole_side = true;
        } else if (arg == "--stereo") {
            // The value is consumed here, so the lookup further down uses argv[i] again and must
            // not step on.
            const std::string c = argv[++i];
            if (c.rfind("other:", 0) == 0) {
                side.Other = OtherChannel::Own;
                // Skips the six characters of "other:". The names are only collected here; the
                // files are read once the whole command line has been accepted.
                std::string rest = c.substr(6);
                ok = !rest.empty();
                // Takes one name a turn. "A.LVT,B.LVT" gives A.LVT with B.LVT left, then B.LVT
                // with nothing left. An empty name stops it, whether at the start, between two
                // commas or after the last one.
                while (ok && !rest.empty()) {
                    const auto comma = rest.find(',');
                    other_files.push_back(rest.substr(0, comma));
                    ok = !other_files.back().empty();
                    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
                    ok = ok && (comma == std::string::npos || !rest.empty());
                }
            } else {
                ok = Choice<OtherChannel>(argv[i], {{"same", OtherChannel::Same},
                                                    {"dead", OtherChannel::Dead},
                                                    {"noise", OtherChannel::NoiseOnly},
                                                    {"inverted", OtherChannel::Inverted},
                                                    {"other", OtherChannel::Own}},
                                          side.Other);
            }
            // Two channels go with each of the choices, including a dead second one.
            side.Format.Channels = 2;
            whole_side = true;
        } else if (arg == "--other-hiss") {
            ok = Real(argv[++i], 0, 10, side.OtherHissSigma);
            whole_side = true;
        } else if (arg == "--other-seed") {
            ok = Seed(argv[++i], side.OtherSeed);
            whole_side = true;
        } else if (arg == "--timing") {
            const std::string t = argv[++i];
            ok = t == "castool" || t == "machine";
            // Another word would end up as castool here, but ok is already false then and the
            // program stops below. Both the half period lengths and the layout are replaced as a
            // whole, and pilot lengths given on the command line are put in after the loop, so
            // they win in either order.
            side.Timing = t == "machine" ? HalfTiming::Machine() : HalfTiming::Castool();
            side.Layout = t == "machine" ? FileLayout::Machine() : FileLayout::Castool();
            whole_side = true;
        } else if (arg == "--file-gap") {
            ok = Real(argv[++i], 0, 3600, side.FileGapSeconds);
            whole_side = true;
        } else if (arg == "--gap-level") {
            // The gap level is a position within the swing: 1 at the top, -1 at the bottom, 0 in
            // the middle.
            ok = Choice<float>(argv[++i], {{"high", 1.0f}, {"low", -1.0f}, {"middle", 0.0f}},
                               side.GapLevel);
            whole_side = true;
        } else if (arg == "--add-basic") {
            // 0 is refused because it is the value that means no program was asked for, both in
            // the file count check below and in WriteWholeSide.
            ok = Number(argv[++i], 60000, basic_bytes) && basic_bytes > 0;
            whole_side = true;
        } else if (arg == "--seed") {
            ok = Seed(argv[++i], side.Seed);
            whole_side = true;
        } else if (arg == "--swing") {
            // Up to twice full scale is allowed, which clips the peaks on purpose, but a swing of
            // 0 would leave no signal.
            ok = Real(argv[++i], 0, 2 * 255, side.Worn.Swing) && side.Worn.Swing > 0;
            whole_side = true;
        } else if (arg == "--dc") {
            ok = Real(argv[++i], -2 * 255, 2 * 255, side.Worn.DcOffset);
            whole_side = true;
        } else if (arg == "--hiss") {
            ok = Real(argv[++i], 0, 10, side.Worn.HissSigma);
            whole_side = true;
        } else if (arg == "--high-pass") {
            ok = Real(argv[++i], 1, 100000, side.Worn.HighPassHz);
            whole_side = true;
        } else if (arg == "--low-pass") {
            ok = Real(argv[++i], 1, 100000, side.Worn.LowPassHz);
            whole_side = true;
        } else if (arg == "--speed") {
            ok = Real(argv[++i], 0.25, 4, side.Worn.Speed);
            whole_side = true;
        } else if (arg == "--wow") {
            // The wobble may reach 20 percent at up to 10 Hz; without the second number the
            // frequency stays as it is.
            ok = RealPair(argv[++i], 20, 10, side.Worn.WowPercent, side.Worn.WowHz);
            whole_side = true;
        } else if (arg == "--jitter") {
            ok = Real(argv[++i], 0, 100, side.Worn.JitterSamples);
            whole_side = true;
        } else if (arg == "--dropouts") {
            // Starts from the present length, turned into milliseconds, so that a lone count
            // leaves it unchanged. With "3,10" there are 3 dropouts in each pilot, each 10 / 1000
            // = 0.01 seconds long.
            double count = 0, ms = side.Worn.DropoutSeconds * 1000;
            ok = RealPair(argv[++i], 1000, 1000, count, ms) && count == std::floor(count);
            side.Worn.DropoutsPerPilot = static_cast<std::size_t>(count);
            side.Worn.DropoutSeconds = ms / 1000;
            whole_side = true;
        } else if (arg == "--body-dropouts") {
            double count = 0;
            Conditions& w = side.Worn;
            const double ms = w.BodyDropoutSeconds * 1000;
            double given_ms = ms;
            // The depth goes straight into the conditions, while the count and the length pass
            // through locals, one to be checked for a whole number and the other to be turned back
            // into seconds. "2,40,0.3" gives 2 dropouts of 0.04 seconds with 0.3 of the signal
            // left.
            ok = Reals(argv[++i], 1, {{&count, 0, 1000}, {&given_ms, 0, 10000},
                                      {&w.BodyDropoutDepth, 0, 1}}) &&
                 Count(count, w.DropoutsPerBody);
            w.BodyDropoutSeconds = given_ms / 1000;
            whole_side = true;
        } else if (arg == "--hum") {
            Conditions& w = side.Worn;
            // Only the level is required. "0.1,60" sets the level and the frequency and leaves
            // both harmonics alone.
            ok = Reals(argv[++i], 1, {{&w.HumLevel, 0, 100}, {&w.HumHz, 1, 1000},
                                      {&w.HumSecond, 0, 100}, {&w.HumThird, 0, 100}});
            whole_side = true;
        } else if (arg == "--clicks") {
            ok = Reals(argv[++i], 1, {{&side.Worn.ClicksPerSecond, 0, 10000},
                                      {&side.Worn.ClickSize, 0, 100}});
            whole_side = true;
        } else if (arg == "--level-control") {
            Conditions& w = side.Worn;
            // The gain at the start may be small but not 0, and not above the 1 it rises to.
            // "0.3,6" starts at 0.3 and pumps by 6 dB at the rate already set.
            ok = Reals(argv[++i], 1, {{&w.LevelStart, 0.001, 1}, {&w.LevelPumpDb, 0, 60},
                                      {&w.LevelPumpHz, 0, 1000}});
            whole_side = true;
        } else if (arg == "--dc-steps") {
            double count = 0;
            // The step may be negative, which turns the order of the steps round. The number of
            // steps must be whole.
            ok = Reals(argv[++i], 1, {{&count, 0, 1000}, {&side.Worn.DcStepSwings, -100, 100}}) &&
                 Count(count, side.Worn.DcStepsPerBody);
            whole_side = true;
        } else if (arg == "--speed-ramp") {
            // Both ends of the drift are required, so a single number is refused.
            ok = Reals(argv[++i], 2, {{&side.Worn.BodySpeedFrom, 0.25, 4},
                                      {&side.Worn.BodySpeedTo, 0.25, 4}});
            whole_side = true;
        } else if (arg == "--print-through") {
            std::string text = argv[++i];
            // The word for the direction is looked for only when there are two different commas.
            // "-40,1.5,before" is split into "-40,1.5" and "before". "-40,before" has a single
            // comma, so the word stays in the text and Reals refuses it as a number.
            const auto last = text.rfind(',');
            std::string where = "both";
            if (last != std::string::npos && text.find(',') != last) {
                where = text.substr(last + 1);
                // Cuts the word and its comma off, leaving only numbers for Reals.
                text.resize(last);
            }
            Conditions& w = side.Worn;
            w.PrintBefore = where == "both" || where == "before";
            w.PrintAfter = where == "both" || where == "after";
            // An unknown word sets neither flag, which is how it is caught. The level has to be
            // below 0 dB, so the copy is weaker than the signal.
            ok = (w.PrintBefore || w.PrintAfter) &&
                 Reals(text.c_str(), 1, {{&w.PrintThroughDb, -200, -0.001},
                                         {&w.PrintThroughSeconds, 0, 60}});
            whole_side = true;
        } else if (arg == "--noise-before") {
            std::string text = argv[++i];
            const auto comma = text.find(',');
            using Noise = Conditions::Noise;
            if (comma != std::string::npos) {
                // Reads the kind out of text itself, so it has to happen before the resize that
                // cuts it off. "10,music" gives music and leaves "10" to be read as seconds.
                ok = Choice<Noise>(text.c_str() + comma + 1,
                                   {{"speech", Noise::Speech}, {"music", Noise::Music},
                                    {"both", Noise::Both}},
                                   side.Worn.NoiseKind);
                text.resize(comma);
            }
            // Joined with the earlier ok, or a good number of seconds would hide an unknown kind.
            ok = ok && Real(text.c_str(), 0, 3600, side.Worn.NoiseSeconds);
            whole_side = true;
        } else if (arg == "--test-tones") {
            ok = Real(argv[++i], 0, 3600, side.Worn.TestToneSeconds);
            whole_side = true;
        } else if (arg == "--cut") {
            ok = Real(argv[++i], 0, 36000, side.Worn.CutSeconds);
            whole_side = true;
        } else if (arg == "--flip-at") {
            ok = Real(argv[++i], 0, 36000, side.Worn.FlipAtSeconds);
            whole_side = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Begins with two dashes but matched none of the names above.
            ok = false;
        } else {
            // Whatever does not begin with two dashes is taken as a file name, in the order given;
            // the last one is the output. The pointers lead into argv, which lasts as long as
            // main.
            files.push_back(argv[i]);
        }
        // Stops at the first mistake, before any file has been opened. arg is a copy made before i
        // moved on, so the message names the option rather than its value.
        if (!ok) {
            std::fprintf(stderr, "korvel-signal: bad option or value: %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (whole_side) {
        // Checked after the loop, so the mix is refused whichever of the two options came first.
        // Without this the plain option would be dropped silently.
        if (plain_only != nullptr) {
            std::fprintf(stderr, "korvel-signal: %s belongs to the plain 8-bit writer, not a side\n",
                         plain_only);
            return 2;
        }
        // A side needs an output and at least one tape file; the program from --add-basic counts
        // as that file, so then the output name alone is enough.
        if (files.size() < 2 && !(files.size() == 1 && basic_bytes > 0)) {
            Usage(stderr);
            return 2;
        }
        // Has to come before the rate is narrowed to int below, since --rate accepts values that
        // an int may not hold.
        if (rate > 1000000) {
            std::fprintf(stderr, "korvel-signal: a side is written at 1000000 samples a second at most\n");
            return 2;
        }
        side.Format.Rate = static_cast<int>(rate);
        // From here on the options that both writers share are carried over from the plain
        // writer's settings, where the loop stored them.
        side.Worn.Inverted = levels.Inverted;
        // Copied only when given, so that the layout chosen by --timing otherwise keeps its own
        // pilots.
        if (pilot1_given) side.Layout.Pilot1Periods = timing.Pilot1Periods;
        if (pilot2_given) side.Layout.Pilot2Periods = timing.Pilot2Periods;
        side.LeadSamples = timing.LeadSamples;
        return WriteWholeSide(files, side, basic_bytes, other_files);
    }
    // The plain writer takes exactly one image and one output.
    if (files.size() != 2) {
        Usage(stderr);
        return 2;
    }
    if (!long_given) {
        // Each half is doubled by itself, so an uneven short period gives an equally uneven long
        // one: --short 20,10 makes the long period 40 high and 20 low.
        timing.LongHigh = 2 * timing.ShortHigh;
        timing.LongLow = 2 * timing.ShortLow;
    }

    std::vector<std::uint8_t> lvt;
    if (!ReadFile(files[0], lvt)) {
        std::fprintf(stderr, "korvel-signal: cannot read %s\n", files[0]);
        return 1;
    }
    SampleWriter writer(levels, timing);
    // The recording is built up in memory, so an image that is refused here leaves an existing
    // output file untouched.
    if (!writer.TapeFile(lvt)) {
        std::fprintf(stderr, "korvel-signal: %s is not an LVT tape image\n", files[0]);
        return 1;
    }
    // Sizes in a WAV header are 32 bits wide. With one byte a sample and 44 bytes set aside for
    // the header, 0xFFFFFFFF - 44 = 4294967251 samples is the most that is let through.
    if (writer.Size() > 0xFFFFFFFFu - 44u) {
        std::fprintf(stderr, "korvel-signal: the recording would be too long for a WAV file\n");
        return 1;
    }
    // The cast loses nothing, as --rate was held to 4000000000, below the 4294967295 that 32 bits
    // can carry.
    if (!WriteWav(files[1], writer.Samples(), static_cast<std::uint32_t>(rate))) {
        std::fprintf(stderr, "korvel-signal: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
