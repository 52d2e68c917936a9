#include "app/common/ByteSearch.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <string.h>

namespace cadrel::app::ByteSearch {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The same search 32 positions at a time where the processor has AVX2. Returns whether the needle
// was found; `resume` is where the caller continues when it was not.
__attribute__((target("avx2"))) bool findBytesAvx2(const char* hay, size_t n, const char* needle, size_t k,
                                                   size_t& resume) {
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[k - 1]);
    size_t i = 0;
    for (; i + k - 1 + 32 <= n; i += 32) {
        const __m256i blockFirst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i));
        const __m256i blockLast = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + k - 1));
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(first, blockFirst), _mm256_cmpeq_epi8(last, blockLast))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(hay + i + bit + 1, needle + 1, k - 2) == 0)
                return true;
            mask &= mask - 1;
        }
    }
    resume = i;
    return false;
}

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

// Compares the first and last needle bytes against many positions at once and checks the middle
// only where both agree: far fewer comparisons than a byte-by-byte search on prose.
bool find(const char* hay, size_t n, const char* needle, size_t k) {
    if (k == 0)
        return true;
    if (k > n)
        return false;
    if (k == 1)
        return std::memchr(hay, needle[0], n) != nullptr;
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2() && findBytesAvx2(hay, n, needle, k, i))
        return true;
#endif
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[k - 1]);
    for (; i + k - 1 + 16 <= n; i += 16) { // also the tail the wider loop left
        const __m128i blockFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i blockLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + k - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(first, blockFirst), _mm_cmpeq_epi8(last, blockLast))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(hay + i + bit + 1, needle + 1, k - 2) == 0)
                return true;
            mask &= mask - 1;
        }
    }
#endif
    return memmem(hay + i, n - i, needle, k) != nullptr;
}

} // namespace

bool contains(QByteArrayView haystack, QByteArrayView needle) {
    return find(haystack.data(), size_t(haystack.size()), needle.data(), size_t(needle.size()));
}

} // namespace cadrel::app::ByteSearch
