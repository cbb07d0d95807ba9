#include "common/VectorMaths.h"

#include <sleef.h>
#include <xmmintrin.h>

namespace velmora::vector_maths
{

void sinCos(const float* x, float* sine, float* cosine, int n) noexcept
{
    for (int i = 0; i < n; i += 4)
    {
        const Sleef___m128_2 r = Sleef_sincosf4_u10(_mm_loadu_ps(x + i));
        _mm_storeu_ps(sine + i, r.x);
        _mm_storeu_ps(cosine + i, r.y);
    }
}

void atan2(const float* y, const float* x, float* out, int n) noexcept
{
    for (int i = 0; i < n; i += 4)
        _mm_storeu_ps(out + i, Sleef_atan2f4_u10(_mm_loadu_ps(y + i), _mm_loadu_ps(x + i)));
}

} // namespace velmora::vector_maths
