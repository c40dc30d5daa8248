/*
 * Allocates FFTW-aligned buffers and makes each size's forward real plan once, caching it in a
 * locked map for the program's life.
 */
#include "FftPlans.h"

#include <map>
#include <memory>
#include <mutex>

namespace sw {

FftBuffers::FftBuffers(int n) : n_(n) {
    in = fftwf_alloc_real(std::size_t(n));
    out = fftwf_alloc_complex(std::size_t(n / 2 + 1));
}

FftBuffers::~FftBuffers() {
    fftwf_free(in);
    fftwf_free(out);
}

FftPlan::FftPlan(int n) : n_(n) {
    FftBuffers scratch(n);
    plan_ = fftwf_plan_dft_r2c_1d(n, scratch.in, scratch.out, FFTW_ESTIMATE);
}

FftPlan::~FftPlan() { fftwf_destroy_plan(plan_); }

const FftPlan& FftPlanFor(int n) {
    static std::mutex m;
    static std::map<int, std::unique_ptr<FftPlan>> plans;
    std::lock_guard<std::mutex> lock(m);
    // operator[] inserts an empty slot the first time a size is asked for; the slot is filled
    // here.
    auto& plan = plans[n];
    if (!plan) plan.reset(new FftPlan(n));
    return *plan;
}

}  // namespace sw
