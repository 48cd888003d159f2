/*
 * Runs one fixed script of decoding steps over a recording twice, first with the engine and then
 * with the literal decoder, and compares value and stream position after each step. Both passes
 * use the same global stream, settings and threshold, so Script sets these up anew each time and
 * the passes have to follow one another. The answer is the first difference as text, or an empty
 * string.
 */
#include "fuzz/decoder_yardstick.h"

#include <algorithm>

#include "engine/progress_info.h"
#include "engine/pulse_decoder.h"
#include "engine/sample_stream.h"
#include "engine/settings.h"
#include "fuzz/memory_files.h"
#include "tools/literal_decoder.h"

namespace korvel::fuzz {
namespace {

using Literal = LiteralDecoder;

struct Step {
    std::int32_t Value;
    std::int32_t Pos;
    std::uint16_t Index;
    bool operator==(const Step&) const = default;
};

// One script step with the engine (`literal` null) or the definitions.
Step Take(int step, Literal* literal) {
    std::int32_t value = 0;
    bool complete = false;
    // The script repeats every seven steps: wait for high, wait for low, period, bit, byte,
    // period, byte.
    switch (step % 7) {
    case 0:
    case 1: {
        const bool high = step % 7 == 0;
        value = literal ? literal->Wait(high) : WaitLevel(high);
        break;
    }
    case 2:
    case 5: value = literal ? literal->Period() : MeasurePeriod(); break;
    case 3: {
        std::uint32_t misses;
        value = literal ? literal->Bit(misses) : ReadBit();
        break;
    }
    default:
        if (literal) {
            value = literal->Byte(complete);
        } else {
            value = ReadByte();
            complete = PulseDecoder.LastByteComplete;
        }
        // The completeness flag sits above the eight bits of the byte, so a complete 41h becomes
        // 141h and decoders that differ only in completeness still disagree.
        value |= complete ? 0x100 : 0;
    }
    return {value, ProgressInfo.SamplePos, SampleStream.BufferIndex};
}

constexpr int kMaxSteps = 40000;
// Four blocks and a part of a fifth hold every case of refill and end; a longer recording is
// cut there, so that a fuzzing run stays quick.
constexpr std::size_t kMaxBytes = 44 + 4 * 32768 + 12345;
constexpr int kStepsPastTheEnd = 7;

bool Script(const std::vector<std::uint8_t>& wav, bool inverse, std::uint16_t threshold,
            Literal* literal, std::vector<Step>& steps) {
    MemoryFiles files(wav);
    const FileAccess::Handle source = files.OpenExisting({});
    SettingsData.InverseSignal = inverse ? 1 : 0;
    PulseDecoder.PulseThreshold = threshold;
    const bool started = StartSampleStream(files, source);
    int past_the_end = 0;
    for (int step = 0; started && step < kMaxSteps && past_the_end < kStepsPastTheEnd; ++step) {
        steps.push_back(Take(step, literal));
        // The step that runs out of samples counts as the first of the seven, so the script also
        // compares behaviour on a stream that has already ended.
        if (SamplesExhausted()) ++past_the_end;
    }
    files.Close(source);
    SettingsData.InverseSignal = 0;
    return started;
}

}  // namespace

std::string DecoderDisagreement(const std::vector<std::uint8_t>& wav, bool inverse,
                                std::uint16_t threshold) {
    const std::vector<std::uint8_t> head(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(wav.size(), kMaxBytes)));
    std::vector<Step> engine, definition;
    Literal literal;
    if (!Script(head, inverse, threshold, nullptr, engine)) return {};
    Script(head, inverse, threshold, &literal, definition);
    // Comparing the lengths first also keeps the index into `definition` valid in the loop below.
    if (engine.size() != definition.size()) return "the decoders ran out of samples at different steps";
    for (std::size_t i = 0; i < engine.size(); ++i) {
        if (engine[i] == definition[i]) continue;
        return "the decoder parts from its definition at step " + std::to_string(i) + ", sample " +
               std::to_string(definition[i].Pos);
    }
    return {};
}

}  // namespace korvel::fuzz
