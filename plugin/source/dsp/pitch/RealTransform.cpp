/*
 * Holds a pair of FFTW single-precision real plans, one forward and one inverse, behind untyped
 * pointers. Before any plan is made here, FFTW's planner is switched to thread-safe mode, and this
 * happens only once.
 */
#include "pitch/RealTransform.h"

#include <fftw3.h>

#include <mutex>

namespace
{
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}
} // namespace

RealTransform::~RealTransform()
{
    release();
}

void RealTransform::release() noexcept
{
    if (forwardPlan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
    if (inversePlan != nullptr)
        fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
    // Nulling both pointers lets a later release or the destructor run without destroying a plan
    // twice.
    forwardPlan = inversePlan = nullptr;
}

void RealTransform::plan(int size, float* time, std::complex<float>* spectrum)
{
    makePlannerThreadSafe();
    // Dropping the previous plans first lets plan be called again without leaking them.
    release();
    // std::complex<float> has the same layout as fftwf_complex's two floats.
    auto* bins = reinterpret_cast<fftwf_complex*>(spectrum);
    forwardPlan = fftwf_plan_dft_r2c_1d(size, time, bins, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d(size, bins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
}

void RealTransform::forward() const noexcept
{
    fftwf_execute(static_cast<fftwf_plan>(forwardPlan));
}

void RealTransform::inverse() const noexcept
{
    fftwf_execute(static_cast<fftwf_plan>(inversePlan));
}
