#include "app/quickpanel/QuickPanelRanker.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace cadrel::app {

namespace {

using namespace QuickPanelSearch;

bool startsWithBytes(const QByteArray& haystack, const QByteArray& needle) {
    return haystack.size() >= needle.size() &&
           std::memcmp(haystack.constData(), needle.constData(), needle.size()) == 0;
}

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
bool findBytes(const char* hay, size_t n, const char* needle, size_t k) {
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

bool carriesEveryTag(const QuickPanelFoldedPrompt& prompt, const QStringList& foldedTerms) {
    return std::all_of(foldedTerms.begin(), foldedTerms.end(),
                       [&](const QString& term) { return prompt.foldedTags.contains(term); });
}

struct Candidate {
    double score;
    qint64 modifiedMs;
    qsizetype index;
};

} // namespace

bool QuickPanelRanker::containsBytes(const QByteArray& haystack, const QByteArray& needle) {
    return findBytes(haystack.constData(), size_t(haystack.size()), needle.constData(),
                     size_t(needle.size()));
}

quint64 QuickPanelRanker::nextGeneration() {
    static std::atomic<quint64> last{0};
    return ++last;
}

QList<QuickPanelRanker::DistinctTag>
QuickPanelRanker::distinctTags(const QList<core::CachedPromptPtr>& prompts) {
    QList<DistinctTag> tags;
    QSet<QString> seen;
    for (const auto& prompt : prompts) {
        for (const QString& tag : prompt->tags()) {
            QString lower = tag.toLower();
            if (seen.contains(lower))
                continue;
            seen.insert(lower);
            tags.append({tag, std::move(lower)});
        }
    }
    return tags;
}

QList<Section> QuickPanelRanker::sections(const QString& query, const Library& library,
                                          const QSet<ActionID>& actions, int limit, qint64 nowMs) {
    const ParsedQuery parsed = parseQuery(query);
    QStringList foldedTerms;
    for (const QString& term : parsed.tags)
        foldedTerms.append(term.toCaseFolded());

    const QString lowerText = parsed.text.toLower();
    const QByteArray q = lowerText.toUtf8();
    QList<QByteArray> words;
    for (const QString& word : spaceSeparatedWords(lowerText))
        words.append(word.toUtf8());

    const size_t count = library.prompts.size();
    const bool narrowing = library.generation != 0 && library.generation == m_generation && !q.isEmpty() &&
                           !m_lastText.isEmpty() && q.contains(m_lastText) && m_known.size() == count;
    std::vector<Known> known(q.isEmpty() ? 0 : count, Known::unknown);

    std::vector<Candidate> candidates;
    candidates.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const bool absentBefore = narrowing && m_known[i] == Known::absent;
        if (absentBefore)
            known[i] = Known::absent;
        const QuickPanelFoldedPrompt& prompt = library.prompts[i];
        if (!foldedTerms.isEmpty() && !carriesEveryTag(prompt, foldedTerms))
            continue;
        std::optional<TextMatch> match;
        if (!q.isEmpty()) {
            TextMatch m;
            m.titleEquals = prompt.title == q;
            m.titleBegins = startsWithBytes(prompt.title, q);
            m.titleContains = m.titleBegins || containsBytes(prompt.title, q);
            m.allWordsInTitle =
                words.size() >= 2 && std::all_of(words.begin(), words.end(), [&](const QByteArray& w) {
                    return containsBytes(prompt.title, w);
                });
            m.descriptionContains = containsBytes(prompt.description, q);
            m.textContains = !absentBefore && containsBytes(prompt.text, q);
            known[i] = m.textContains ? Known::present : Known::absent;
            match = m;
        }
        candidates.push_back(
            {combineScore(match, prompt.favorite, prompt.pinned, prompt.lastUsedMs, prompt.copyCount, nowMs),
             prompt.modifiedMs, qsizetype(i)});
    }

    m_generation = library.generation;
    m_lastText = q;
    m_known = std::move(known);

    // Only the first `limit` places are shown; the index keeps equal prompts in passed order, as a
    // stable sort would.
    const size_t shown = std::min(candidates.size(), size_t(std::max(limit, 1)));
    std::partial_sort(candidates.begin(), candidates.begin() + shown, candidates.end(),
                      [](const Candidate& a, const Candidate& b) {
                          if (a.score != b.score)
                              return a.score > b.score;
                          if (a.modifiedMs != b.modifiedMs)
                              return a.modifiedMs > b.modifiedMs;
                          return a.index < b.index;
                      });
    QList<qint64> ranked;
    for (size_t i = 0; i < shown; ++i)
        ranked.append(library.prompts[size_t(candidates[i].index)].id);

    QList<Item> collectionItems;
    QList<Item> tagItems;
    if (!lowerText.isEmpty()) {
        for (const Collection& collection : library.collections) {
            if (collection.lowerName.contains(lowerText)) {
                collectionItems.append(Item::collection(collection.id));
                if (collectionItems.size() == maxCollectionItems)
                    break;
            }
        }
        for (const DistinctTag& tag : library.tags) {
            if (tag.lower.contains(lowerText)) {
                tagItems.append(Item::tag(tag.spelling));
                if (tagItems.size() == maxTagItems)
                    break;
            }
        }
    }
    return assembleSections(parsed, ranked, collectionItems, tagItems, actions, limit);
}

} // namespace cadrel::app
