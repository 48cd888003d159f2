// libFuzzer entry: arbitrary bytes as an audio file (see extract_run.h), one whole extraction
// each. A broken rule aborts, so the fuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/extract_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korvel::fuzz::ExtractOutcome outcome = korvel::fuzz::ExtractOnInput(data, size);
    if (!outcome.Violation.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", outcome.Violation.c_str());
        std::abort();
    }
    return 0;
}
