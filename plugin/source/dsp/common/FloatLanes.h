#pragma once

// Four single-precision lanes in one SSE register, through the compiler's
// vector extension. Each lane rounds exactly as the same operation on a
// scalar float does (the x86-64 baseline computes floats in SSE registers
// either way, and nothing here fuses a multiply into an add), so code that
// keeps each lane's order of operations gives bit for bit the results of the
// scalar code it replaces.
namespace velmora::lanes
{

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

inline Float4 splat(float x)
{
    return Float4 { x, x, x, x };
}

// { v[i], v[j], v[k], v[l] }
template <int i, int j, int k, int l>
inline Float4 pick(Float4 v)
{
#if defined(__clang__)
    return __builtin_shufflevector(v, v, i, j, k, l);
#else
    return __builtin_shuffle(v, Int4 { i, j, k, l });
#endif
}

} // namespace velmora::lanes
