/*
 * Builds an audio file from fuzz bytes, runs one extraction over it and tests the result against
 * rules that do not depend on the input. ExtractOnInput writes what AudioFileOf returns into a
 * memory file, gives its path to ExtractRecording, and passes the outcome to CheckFiles and, if
 * that finds nothing, to CheckReport. The flag byte is read twice: once for the shape of the file,
 * once for the extraction options.
 */
#include "fuzz/extract_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include "rescue/output/report.h"

namespace korvel::fuzz {
namespace {

// Tested before each run rather than each sample, so the last run may go past it, by up to 254
// bytes in stereo.
constexpr std::size_t kMaxSamples = 8u << 20;

// Lowest byte first, as WAV wants it: 11025 is 2B11h, which in four bytes becomes 11 2B 00 00.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> Wav8(const std::vector<std::uint8_t>& samples, std::uint16_t channels) {
    std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F'};
    const auto data = static_cast<std::uint32_t>(samples.size());
    // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes less 8 are 36.
    PutWord(wav, 36 + data, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) wav.push_back(static_cast<std::uint8_t>(c));
    PutWord(wav, 16, 4);
    PutWord(wav, 1, 2);
    PutWord(wav, channels, 2);
    // 11025 Hz: the inputs' half periods of a few samples are a tape's at this rate; at
    // 44.1 kHz they would be a tone five times too fast, which the front end smooths away.
    PutWord(wav, 11025, 4);
    PutWord(wav, 11025u * channels, 4);
    PutWord(wav, channels, 2);
    PutWord(wav, 8, 2);
    for (char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<std::uint8_t>(c));
    PutWord(wav, data, 4);
    wav.insert(wav.end(), samples.begin(), samples.end());
    return wav;
}

std::string CheckFiles(const rescue::Extraction& result) {
    if (result.Result == rescue::Extraction::Outcome::CannotOpen && !result.Files.empty())
        return "files from a recording that did not open";
    std::uint64_t last = 0;
    for (const rescue::TapeFile& file : result.Files) {
        if (file.Position < last) return "files out of recording order";
        last = file.Position;
        if (file.TypeVotes > 10) return "more votes than copies of the type";
        const std::vector<std::uint8_t> image = file.LvtImage();
        if (image.size() != file.LvtSize()) return "image size differs from the reported one";
        std::uint32_t previous = 0;
        for (std::uint32_t offset : file.FramingErrors) {
            // Offsets count from the start of the image, whose first 9 bytes are the signature and
            // not read from tape, so the type byte at 9 is the lowest possible.
            if (offset < 9 || offset >= image.size()) return "framing error outside the image";
            // Offsets must rise strictly. A `previous` of 0 marks the first entry and cannot be a
            // real offset, as those start at 9.
            if (offset <= previous && previous != 0) return "framing errors out of order";
            previous = offset;
        }
        const std::optional<std::size_t> expected = file.ExpectedBodyLength();
        // A complete binary file needs a known length and must match it exactly; an incomplete one
        // may be shorter, but the next test forbids it to be longer.
        if (file.IsBinary() && file.Complete && (!expected || file.Body.size() != *expected))
            return "a complete binary file of another length than announced";
        if (file.IsBinary() && expected && file.Body.size() > *expected)
            return "a binary file longer than announced";
    }
    return {};
}

std::string CheckReport(const rescue::Extraction& result) {
    rescue::RecordingReport report;
    report.Path = "fuzz.wav";
    report.Result = result;
    const std::string table = rescue::ReportTable(report);
    const std::string json = rescue::ReportJson(std::span(&report, 1));
    // The cast matters where char is signed: the bytes of UTF-8 Cyrillic would be negative there
    // and count as control characters.
    for (const std::string* text : {&table, &json})
        for (char c : *text)
            if (c != '\n' && static_cast<unsigned char>(c) < 0x20) return "a control character in the report";
    return {};
}

}  // namespace

std::vector<std::uint8_t> AudioFileOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::uint8_t flags = data[0];
    if ((flags & 1) == 0) return {data + 1, data + size};
    const bool stereo = (flags & 0x10) != 0;
    std::vector<std::uint8_t> samples;
    for (std::size_t i = 1; i < size && samples.size() < kMaxSamples; ++i) {
        // Both levels lie 70h from 80h, the silence of 8-bit WAV, which also fills the second
        // channel.
        const std::uint8_t level = (data[i] & 0x80) != 0 ? 0xF0 : 0x10;
        for (int k = 0; k <= (data[i] & 0x7F); ++k) {
            samples.push_back(level);
            if (stereo) samples.push_back(0x80);
        }
    }
    return Wav8(samples, stereo ? 2 : 1);
}

ExtractOutcome ExtractOnInput(const std::uint8_t* data, std::size_t size) {
    ExtractOutcome outcome;
    const std::vector<std::uint8_t> file = AudioFileOf(data, size);
    // The recording lies in memory behind a file name, so libsndfile opens it as any other.
    const int fd = ::memfd_create("korvel-extract-fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        outcome.Violation = "no memory file";
        return outcome;
    }
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the rest is offered again; an error or a zero
    // count ends the loop.
    while (done < file.size()) {
        const ssize_t n = ::write(fd, file.data() + done, file.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    rescue::ExtractOptions options;
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    options.Channel = static_cast<rescue::ChannelMode>((flags >> 1) & 3);
    options.Inverse = (flags & 8) != 0;
    // Opening the /proc path gives a new file position at 0, although the writes left this
    // descriptor at the end. The descriptor must stay open until the extraction returns, as the
    // path exists only that long.
    outcome.Result = rescue::ExtractRecording("/proc/self/fd/" + std::to_string(fd), options);
    ::close(fd);
    outcome.Violation = CheckFiles(outcome.Result);
    if (outcome.Violation.empty()) outcome.Violation = CheckReport(outcome.Result);
    return outcome;
}

}  // namespace korvel::fuzz
