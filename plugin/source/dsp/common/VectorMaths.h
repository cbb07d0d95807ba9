#pragma once

// Elementary functions over arrays, four lanes at a time, from SLEEF (its
// dispatcher picks the widest instructions the machine has for the 128-bit
// width at run time; SSE2 always works). Each function states SLEEF's
// documented bound against the exact result; libm's own is about 0.5-1 ULP,
// so a fast path that swaps one for the other differs by rounding only.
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

} // namespace velmora::vector_maths
