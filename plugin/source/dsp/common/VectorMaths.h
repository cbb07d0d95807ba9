#pragma once

// Elementary functions over arrays from SLEEF: eight float lanes where the
// processor has AVX2 and FMA (checked once, when the library loads), else
// four, through SLEEF's dispatcher for the 128-bit width (SSE2 always works).
// Each function states SLEEF's documented bound against the exact result;
// libm's own is about 0.5-1 ULP, so a fast path that swaps one for the other
// differs by rounding only.
namespace velmora::vector_maths
{

// sine[i] = sin(x[i]), cosine[i] = cos(x[i]) for i < n; at most 1.0 ULP.
// The arrays hold n rounded up to a multiple of four: the lanes past n are
// computed from whatever is there and must be finite.
void sinCos(const float* x, float* sine, float* cosine, int n) noexcept;

// out[i] = atan2(y[i], x[i]) for i < n; at most 1.0 ULP. Same padding.
void atan2(const float* y, const float* x, float* out, int n) noexcept;

// n rounded up to a multiple of the lane count.
constexpr int paddedSize(int n)
{
    return (n + 3) & ~3;
}

// The same in double precision, four lanes at a time where the processor has
// AVX2 and FMA (chosen once, when the library loads) and two otherwise;
// arrays padded to paddedSize(n) as above. The two widths may differ in the
// last bit, never by more than the bound.
// out[i] = tanh(x[i]); at most 3.5 ULP (SLEEF's faster tanh).
void tanh(const double* x, double* out, int n) noexcept;

// out[i] = sin(x[i]); at most 1.0 ULP.
void sin(const double* x, double* out, int n) noexcept;

// out[i] = exp(x[i]); at most 1.0 ULP.
void exp(const double* x, double* out, int n) noexcept;

// out[i] = pow(x[i], y); at most 1.0 ULP.
void pow(const double* x, double y, double* out, int n) noexcept;

// out[i] = log10(x[i]); at most 1.0 ULP. out may be x.
void log10(const double* x, double* out, int n) noexcept;

// out[i] = 10 to the power x[i]; at most 1.09 ULP. out may be x.
void exp10(const double* x, double* out, int n) noexcept;

} // namespace velmora::vector_maths
