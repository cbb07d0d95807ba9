// The double-precision functions four lanes at a time, for machines with AVX2
// and FMA. This file alone is built with those instructions enabled (see
// CMakeLists.txt), and VectorMaths.cpp calls it only where the processor has
// them. It includes nothing but the intrinsics and SLEEF, so no inline
// function of a shared header is ever emitted here in AVX2 form.
#include <immintrin.h>
#include <sleef.h>

namespace velmora::vector_maths::avx2
{

// Eight float lanes: n must be a multiple of 8 here; the caller does the rest.
void sinCos(const float* x, float* sine, float* cosine, int n) noexcept
{
    for (int i = 0; i < n; i += 8)
    {
        const Sleef___m256_2 r = Sleef_sincosf8_u10avx2(_mm256_loadu_ps(x + i));
        _mm256_storeu_ps(sine + i, r.x);
        _mm256_storeu_ps(cosine + i, r.y);
    }
}

void atan2(const float* y, const float* x, float* out, int n) noexcept
{
    for (int i = 0; i < n; i += 8)
        _mm256_storeu_ps(out + i, Sleef_atan2f8_u10avx2(_mm256_loadu_ps(y + i), _mm256_loadu_ps(x + i)));
}

namespace
{
// out[i] = f(x[i]) for one of SLEEF's functions of a register, four lanes at a time.
template <auto f>
void eachOf(const double* x, double* out, int n) noexcept
{
    for (int i = 0; i < n; i += 4)
        _mm256_storeu_pd(out + i, f(_mm256_loadu_pd(x + i)));
}
} // namespace

void tanh(const double* x, double* out, int n) noexcept
{
    eachOf<Sleef_tanhd4_u35avx2>(x, out, n);
}

void sin(const double* x, double* out, int n) noexcept
{
    eachOf<Sleef_sind4_u10avx2>(x, out, n);
}

void exp(const double* x, double* out, int n) noexcept
{
    eachOf<Sleef_expd4_u10avx2>(x, out, n);
}

void log10(const double* x, double* out, int n) noexcept
{
    eachOf<Sleef_log10d4_u10avx2>(x, out, n);
}

void exp10(const double* x, double* out, int n) noexcept
{
    eachOf<Sleef_exp10d4_u10avx2>(x, out, n);
}

void pow(const double* x, double y, double* out, int n) noexcept
{
    const __m256d exponent = _mm256_set1_pd(y);
    for (int i = 0; i < n; i += 4)
        _mm256_storeu_pd(out + i, Sleef_powd4_u10avx2(_mm256_loadu_pd(x + i), exponent));
}

} // namespace velmora::vector_maths::avx2
