/*
 * Puts samples through smoothing, centring and the walk in one call, with two reused member runs
 * between them. The stages keep state from call to call, so blocks must come in channel order,
 * with Finish last.
 */
#include "rescue/signal/adaptive_front_end.h"

namespace korvel::rescue {

AdaptiveFrontEnd::AdaptiveFrontEnd(int rate, bool inverse, FrontEndKernels kernels)
    : smoothing_(rate, kernels), centring_(rate, kernels),
      walking_(rate, smoothing_.Taps(), inverse) {}

void AdaptiveFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                               FrontEndBlock& out) {
    smoothing_.Process(samples, count, stride, run_);
    CentreAndWalk(run_, out);
}

void AdaptiveFrontEnd::Finish(FrontEndBlock& out) {
    smoothing_.Finish(run_);
    FinishCentreAndWalk(run_, out);
}

void AdaptiveFrontEnd::CentreAndWalk(const SmoothedRun& run, FrontEndBlock& out) {
    centring_.Process(run, centred_);
    walking_.Process(centred_, out);
}

void AdaptiveFrontEnd::FinishCentreAndWalk(const SmoothedRun& run, FrontEndBlock& out) {
    // The centring hands on as many samples as it gets, so only the walk needs an end step.
    centring_.Process(run, centred_);
    walking_.Finish(centred_, out);
}

}  // namespace korvel::rescue
