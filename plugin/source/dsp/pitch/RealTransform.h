#pragma once

#include <complex>

// A real-input transform of one power-of-two size and its inverse, on FFTW
// plans made once for the arrays the owner keeps. Executing a plan allocates
// nothing and waits for nothing, so forward and inverse may run on the audio
// thread; planning may not.
//
// FFTW's planner is process-wide state: every plan in this process (JUCE's
// transforms included) is made behind FFTW's own lock, switched on before
// the first plan here.
class RealTransform
{
public:
    RealTransform() = default;
    ~RealTransform();
    RealTransform(const RealTransform&) = delete;
    RealTransform& operator=(const RealTransform&) = delete;

    // Plans both directions of a size-point transform between `time` (size
    // reals) and `spectrum` (size / 2 + 1 bins). The arrays must outlive the
    // plans and stay where they are; estimate-mode planning leaves their
    // contents alone and gives the same plan on every run.
    void plan(int size, float* time, std::complex<float>* spectrum);

    bool isPlanned() const noexcept { return forwardPlan != nullptr; }

    // time -> spectrum, unscaled.
    void forward() const noexcept;

    // spectrum -> time, unscaled (size times the signal). The DC and Nyquist
    // bins are taken as real; the spectrum is used up.
    void inverse() const noexcept;

private:
    void release() noexcept;

    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};
