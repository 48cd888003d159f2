#include "rescue/signal/adaptive_front_end.h"

namespace korvel::rescue {

AdaptiveFrontEnd::AdaptiveFrontEnd(int rate, bool inverse, FrontEndKernels kernels)
    : smoothing_(rate, kernels), centring_(rate, smoothing_.Taps(), inverse, kernels) {}

void AdaptiveFrontEnd::Process(const Sample* samples, std::size_t count, std::size_t stride,
                               FrontEndBlock& out) {
    smoothing_.Process(samples, count, stride, run_);
    centring_.Process(run_, out);
}

void AdaptiveFrontEnd::Finish(FrontEndBlock& out) {
    smoothing_.Finish(run_);
    centring_.Finish(run_, out);
}

}  // namespace korvel::rescue
