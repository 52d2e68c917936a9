#include "app/common/ByteSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <string.h>

namespace cadrel::app::ByteSearch {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The same search 32 positions at a time where the processor has AVX2. Returns where the needle
// was first found, or -1 with `resume` where the caller continues.
__attribute__((target("avx2"))) ptrdiff_t findBytesAvx2(const char* hay, size_t n, const char* needle,
                                                        size_t k, size_t& resume) {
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
                return ptrdiff_t(i) + bit;
            mask &= mask - 1;
        }
    }
    resume = i;
    return -1;
}

bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#endif

// Compares the first and last needle bytes against many positions at once and checks the middle
// only where both agree: far fewer comparisons than a byte-by-byte search on prose. Returns where
// the needle first occurs, or -1.
ptrdiff_t find(const char* hay, size_t n, const char* needle, size_t k) {
    if (k == 0)
        return 0;
    if (k > n)
        return -1;
    if (k == 1) {
        const void* at = std::memchr(hay, needle[0], n);
        return at ? static_cast<const char*>(at) - hay : -1;
    }
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2()) {
        const ptrdiff_t at = findBytesAvx2(hay, n, needle, k, i);
        if (at >= 0)
            return at;
    }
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
                return ptrdiff_t(i) + bit;
            mask &= mask - 1;
        }
    }
#endif
    const void* at = memmem(hay + i, n - i, needle, k);
    return at ? static_cast<const char*>(at) - hay : -1;
}

} // namespace

bool contains(QByteArrayView haystack, QByteArrayView needle) {
    return find(haystack.data(), size_t(haystack.size()), needle.data(), size_t(needle.size())) >= 0;
}

qsizetype indexOf(QByteArrayView haystack, QByteArrayView needle, qsizetype from) {
    from = std::clamp<qsizetype>(from, 0, haystack.size());
    const ptrdiff_t at =
        find(haystack.data() + from, size_t(haystack.size() - from), needle.data(), size_t(needle.size()));
    return at < 0 ? -1 : from + qsizetype(at);
}

} // namespace cadrel::app::ByteSearch
