#pragma once
// Small building blocks of the dynamics and delay kernels: argument
// clamping, denormal protection, ring buffers and a sine oscillator that is
// a function of the frame index.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "Kernel.h"

namespace sw::fx::dsp {

inline double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// An argument clamped to [lo, hi]; NaN and infinities take the fallback.
inline double Arg(double v, double lo, double hi, double fallback) {
    return std::clamp(Finite(v, fallback), lo, hi);
}

inline int UsableRate(int rate) { return rate > 0 ? rate : 44100; }

// Frequencies a kernel works at: up to just below Nyquist.
inline double ClampToNyquist(double hz, int rate) { return std::min(hz, 0.49 * rate); }

// The enabled channels of a stream, in order.
inline std::vector<int> EnabledChannels(const StreamInfo& info) {
    std::vector<int> out;
    for (int c = 0; c < info.channels; ++c)
        if (info.Enabled(c)) out.push_back(c);
    return out;
}

// Flush-to-zero while a recursive kernel runs: a feedback loop decaying in
// silence would otherwise crawl through subnormal numbers at a hundred times
// the normal cost. Restores the caller's mode when it goes out of scope.
class NoDenormals {
public:
#if defined(__x86_64__) || defined(__i386__)
    NoDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // FTZ | DAZ
    ~NoDenormals() { _mm_setcsr(saved_); }
    NoDenormals(const NoDenormals&) = delete;
    NoDenormals& operator=(const NoDenormals&) = delete;

private:
    unsigned saved_;
#elif defined(__aarch64__)
    NoDenormals() {
        asm volatile("mrs %0, fpcr" : "=r"(saved_));
        const unsigned long long fz = saved_ | (1ull << 24);
        asm volatile("msr fpcr, %0" : : "r"(fz));
    }
    ~NoDenormals() { asm volatile("msr fpcr, %0" : : "r"(saved_)); }
    NoDenormals(const NoDenormals&) = delete;
    NoDenormals& operator=(const NoDenormals&) = delete;

private:
    unsigned long long saved_ = 0;
#endif
};

// log2 and exp2 for the gain computers, which need one of each per frame:
// about three times cheaper than std::pow, relative error below 1e-9.
inline double Log2(double x) {
    if (!(x >= 0x1p-1020) || !(x < 0x1p1020)) return std::log2(x);
    const auto bits = std::bit_cast<std::uint64_t>(x);
    int e = int((bits >> 52) & 0x7ff) - 1023;
    double m = std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);  // [1, 2)
    if (m > std::numbers::sqrt2) {
        m *= 0.5;
        ++e;
    }
    // ln m = 2 atanh(s) with |s| <= 0.172
    const double s = (m - 1) / (m + 1), s2 = s * s;
    const double series = 1 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11)))));
    return double(e) + 2 * s * series * std::numbers::log2e;
}

inline double Exp2(double y) {
    if (!(y > -1020)) return 0.0;
    if (y > 1020) y = 1020;
    const long long k = (long long)(y + 1024.5) - 1024;  // nearest integer
    const double f = (y - double(k)) * std::numbers::ln2;  // |f| <= 0.347
    double p = 1.0 / 362880;
    p = p * f + 1.0 / 40320;
    p = p * f + 1.0 / 5040;
    p = p * f + 1.0 / 720;
    p = p * f + 1.0 / 120;
    p = p * f + 1.0 / 24;
    p = p * f + 1.0 / 6;
    p = p * f + 0.5;
    p = p * f + 1;
    p = p * f + 1;
    return p * std::bit_cast<double>(std::uint64_t(k + 1023) << 52);
}

inline std::size_t NextPow2(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// A power-of-two ring of doubles addressed by the absolute frame index:
// the sample written at frame n is At(n) until it is overwritten
// Size() frames later.
class Ring {
public:
    // Room for reading `maxDelay` frames back from the frame being written.
    void Reset(std::size_t maxDelay) {
        buf_.assign(NextPow2(maxDelay + 1), 0.0);
        mask_ = buf_.size() - 1;
    }
    double* Data() { return buf_.data(); }
    std::size_t Mask() const { return mask_; }

private:
    std::vector<double> buf_;
    std::size_t mask_ = 0;
};

// sin(2 pi (f n / rate) + phase) for consecutive frames n = 0, 1, 2, ...
// Steps by rotation and is set exactly from n every 512 frames, so the value
// at a frame depends on its index alone.
class SineOsc {
public:
    void Set(double cyclesPerFrame, double phaseRad) {
        cpf_ = cyclesPerFrame;
        phase_ = phaseRad;
        const double w = 2 * std::numbers::pi * cyclesPerFrame;
        ws_ = std::sin(w);
        wc_ = std::cos(w);
        pos_ = 0;
    }
    double Next() {
        if ((pos_ & kAnchorMask) == 0) {
            const double cycles = double(pos_) * cpf_;
            const double a = 2 * std::numbers::pi * (cycles - std::floor(cycles)) + phase_;
            s_ = std::sin(a);
            c_ = std::cos(a);
        }
        const double v = s_;
        const double s = s_ * wc_ + c_ * ws_;
        c_ = c_ * wc_ - s_ * ws_;
        s_ = s;
        ++pos_;
        return v;
    }

private:
    static constexpr std::int64_t kAnchorMask = 511;
    double cpf_ = 0, phase_ = 0, ws_ = 0, wc_ = 1, s_ = 0, c_ = 1;
    std::int64_t pos_ = 0;
};

}  // namespace sw::fx::dsp
