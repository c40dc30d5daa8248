#pragma once
// One FFTW real-to-complex plan per transform size for the whole program
// (the editor's spectral view and the frequency analysis window). A plan is
// made the first time its size is asked for, under a lock, since FFTW's
// planner is not thread-safe; running a plan on the caller's own buffers
// (FftBuffers) is safe from any thread.
#include <fftw3.h>

namespace sw {

// Buffers for one transform of n points, aligned as FFTW wants them.
class FftBuffers {
public:
    explicit FftBuffers(int n);
    ~FftBuffers();
    FftBuffers(const FftBuffers&) = delete;
    FftBuffers& operator=(const FftBuffers&) = delete;
    int Size() const { return n_; }
    float* in = nullptr;              // n real samples
    fftwf_complex* out = nullptr;     // n / 2 + 1 bins
private:
    int n_;
};

class FftPlan {
public:
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;
    int Size() const { return n_; }
    // Transforms buffers.in into buffers.out (buffers of this size).
    void Execute(FftBuffers& buffers) const { fftwf_execute_dft_r2c(plan_, buffers.in, buffers.out); }

private:
    friend const FftPlan& FftPlanFor(int n);
    explicit FftPlan(int n);
    int n_;
    fftwf_plan plan_ = nullptr;
};

// The plan for n points (made once, kept until the program ends).
const FftPlan& FftPlanFor(int n);

}  // namespace sw
