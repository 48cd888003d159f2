// korvel-signal: writes the cassette recording of an LVT tape image as an 8-bit unsigned mono
// WAV file, with the timing and levels given on the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/test_signal.h"

namespace {

void Usage(std::FILE* out) {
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
        "  --invert        write the signal upside down\n",
        out);
}

bool Number(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0' && value <= max;
}

// "H" or "H,L".
bool Pair(const char* text, std::size_t& high, std::size_t& low) {
    const char* comma = std::strchr(text, ',');
    unsigned long h = 0, l = 0;
    if (comma == nullptr) {
        if (!Number(text, 1u << 20, h) || h == 0) return false;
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

int main(int argc, char** argv) {
    using namespace korvel::testsignal;
    std::vector<const char*> files;
    Timing timing;
    Levels levels;
    unsigned long rate = 44100;
    bool long_given = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        unsigned long v = 0;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--invert") {
            levels.Inverted = true;
        } else if (arg == "--gap-low") {
            timing.GapHigh = false;
        } else if (!has_value && arg.rfind("--", 0) == 0) {
            ok = false;
        } else if (arg == "--rate") {
            ok = Number(argv[++i], 4000000000ul, rate) && rate > 0;
        } else if (arg == "--short") {
            ok = Pair(argv[++i], timing.ShortHigh, timing.ShortLow);
        } else if (arg == "--long") {
            ok = Pair(argv[++i], timing.LongHigh, timing.LongLow);
            long_given = true;
        } else if (arg == "--pilot1") {
            ok = Number(argv[++i], 1u << 24, v);
            timing.Pilot1Periods = v;
        } else if (arg == "--pilot2") {
            ok = Number(argv[++i], 1u << 24, v);
            timing.Pilot2Periods = v;
        } else if (arg == "--gap") {
            ok = Number(argv[++i], 1u << 30, v);
            timing.GapSamples = v;
        } else if (arg == "--lead") {
            ok = Number(argv[++i], 1u << 30, v);
            timing.LeadSamples = v;
        } else if (arg == "--tail") {
            ok = Number(argv[++i], 1u << 30, v);
            timing.TailSamples = v;
        } else if (arg == "--high") {
            ok = Number(argv[++i], 255, v) && v > 128;
            levels.High = static_cast<std::uint8_t>(v);
        } else if (arg == "--low") {
            ok = Number(argv[++i], 128, v);
            levels.Low = static_cast<std::uint8_t>(v);
        } else if (arg.rfind("--", 0) == 0) {
            ok = false;
        } else {
            files.push_back(argv[i]);
        }
        if (!ok) {
            std::fprintf(stderr, "korvel-signal: bad option or value: %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (files.size() != 2) {
        Usage(stderr);
        return 2;
    }
    if (!long_given) {
        timing.LongHigh = 2 * timing.ShortHigh;
        timing.LongLow = 2 * timing.ShortLow;
    }

    std::vector<std::uint8_t> lvt;
    if (!ReadFile(files[0], lvt)) {
        std::fprintf(stderr, "korvel-signal: cannot read %s\n", files[0]);
        return 1;
    }
    SampleWriter writer(levels, timing);
    if (!writer.TapeFile(lvt)) {
        std::fprintf(stderr, "korvel-signal: %s is not an LVT tape image\n", files[0]);
        return 1;
    }
    if (writer.Size() > 0xFFFFFFFFu - 44u) {
        std::fprintf(stderr, "korvel-signal: the recording would be too long for a WAV file\n");
        return 1;
    }
    if (!WriteWav(files[1], writer.Samples(), static_cast<std::uint32_t>(rate))) {
        std::fprintf(stderr, "korvel-signal: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
