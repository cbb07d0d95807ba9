/*
 * Routes array maths to SLEEF's eight-float and four-double AVX2 routines when the processor
 * reports both AVX2 and FMA, and otherwise to its 128-bit routines. The float functions split the
 * work: the AVX2 routine takes the largest multiple of eight, and a 128-bit loop takes the rest in
 * fours. The double functions go through a table of function pointers filled once during static
 * initialisation, and each public function forwards to it. kHasAvx2 is defined above
 * kDoubleFunctions in this file, so it is set before the table reads it.
 */
#include "common/VectorMaths.h"

#include <emmintrin.h>
#include <sleef.h>
#include <xmmintrin.h>

namespace velmora::vector_maths
{

namespace avx2
{
void sinCos(const float* x, float* sine, float* cosine, int n) noexcept;
void atan2(const float* y, const float* x, float* out, int n) noexcept;
void tanh(const double* x, double* out, int n) noexcept;
void sin(const double* x, double* out, int n) noexcept;
void exp(const double* x, double* out, int n) noexcept;
void pow(const double* x, double y, double* out, int n) noexcept;
void log10(const double* x, double* out, int n) noexcept;
void exp10(const double* x, double* out, int n) noexcept;
} // namespace avx2

namespace
{
const bool kHasAvx2 = []
{
    // This runs as a static initialiser, so the CPU feature data is filled in here before
    // __builtin_cpu_supports queries it.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();
} // namespace

void sinCos(const float* x, float* sine, float* cosine, int n) noexcept
{
    // For example, n = 21 gives wide = 16. AVX2 covers 0..15 and the loop below covers 16..19 and
    // 20..23, so lanes 21..23 are the caller's padding. Without AVX2, wide is 0 and every lane
    // goes in fours.
    const int wide = kHasAvx2 ? n & ~7 : 0;
    if (wide > 0)
        avx2::sinCos(x, sine, cosine, wide);
    for (int i = wide; i < n; i += 4)
    {
        const Sleef___m128_2 r = Sleef_sincosf4_u10(_mm_loadu_ps(x + i));
        _mm_storeu_ps(sine + i, r.x);
        _mm_storeu_ps(cosine + i, r.y);
    }
}

void atan2(const float* y, const float* x, float* out, int n) noexcept
{
    const int wide = kHasAvx2 ? n & ~7 : 0;
    if (wide > 0)
        avx2::atan2(y, x, out, wide);
    for (int i = wide; i < n; i += 4)
        _mm_storeu_ps(out + i, Sleef_atan2f4_u10(_mm_loadu_ps(y + i), _mm_loadu_ps(x + i)));
}

namespace
{
// out[i] = f(x[i]) for one of SLEEF's functions of a register, two lanes at a time.
template <auto f>
void eachOf(const double* x, double* out, int n) noexcept
{
    // For n = 5 this runs at i = 0, 2 and 4 and writes out[5], which is within paddedSize(5) = 8.
    for (int i = 0; i < n; i += 2)
        _mm_storeu_pd(out + i, f(_mm_loadu_pd(x + i)));
}

void powSse2(const double* x, double y, double* out, int n) noexcept
{
    const __m128d exponent = _mm_set1_pd(y);
    for (int i = 0; i < n; i += 2)
        _mm_storeu_pd(out + i, Sleef_powd2_u10(_mm_loadu_pd(x + i), exponent));
}

// Chosen once, when the library is loaded, so the audio thread never meets a
// first-call guard.
struct DoubleFunctions
{
    void (*tanh)(const double*, double*, int) noexcept;
    void (*sin)(const double*, double*, int) noexcept;
    void (*exp)(const double*, double*, int) noexcept;
    void (*pow)(const double*, double, double*, int) noexcept;
    void (*log10)(const double*, double*, int) noexcept;
    void (*exp10)(const double*, double*, int) noexcept;
};

DoubleFunctions chooseDoubleFunctions()
{
    // The choice is fixed for the process's lifetime, so both widths never mix within a run.
    if (kHasAvx2)
        return { avx2::tanh, avx2::sin, avx2::exp, avx2::pow, avx2::log10, avx2::exp10 };
    return { eachOf<Sleef_tanhd2_u35>,  eachOf<Sleef_sind2_u10>,  eachOf<Sleef_expd2_u10>, powSse2,
             eachOf<Sleef_log10d2_u10>, eachOf<Sleef_exp10d2_u10> };
}

const DoubleFunctions kDoubleFunctions = chooseDoubleFunctions();
} // namespace

void tanh(const double* x, double* out, int n) noexcept
{
    // One indirect call per array, with no feature test on the audio path.
    kDoubleFunctions.tanh(x, out, n);
}

void sin(const double* x, double* out, int n) noexcept
{
    kDoubleFunctions.sin(x, out, n);
}

void exp(const double* x, double* out, int n) noexcept
{
    kDoubleFunctions.exp(x, out, n);
}

void pow(const double* x, double y, double* out, int n) noexcept
{
    kDoubleFunctions.pow(x, y, out, n);
}

void log10(const double* x, double* out, int n) noexcept
{
    kDoubleFunctions.log10(x, out, n);
}

void exp10(const double* x, double* out, int n) noexcept
{
    kDoubleFunctions.exp10(x, out, n);
}

} // namespace velmora::vector_maths
