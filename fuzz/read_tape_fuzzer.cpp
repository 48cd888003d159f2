// libFuzzer entry: arbitrary bytes as a recording (see fuzz_run.h), one headless run each.
// A broken rule aborts, so the fuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korvel::fuzz::FuzzOutcome outcome = korvel::fuzz::RunOnInput(data, size);
    if (!outcome.Violation.empty()) {
        std::fprintf(stderr, "broken rule: %s\n", outcome.Violation.c_str());
        std::abort();
    }
    return 0;
}
