#include "app/quickpanel/QuickPanelRanker.h"

#include "app/common/ByteSearch.h"
#include "app/common/SplitWork.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace cadrel::app {

namespace {

using namespace QuickPanelSearch;

bool startsWithBytes(QByteArrayView haystack, QByteArrayView needle) {
    return haystack.size() >= needle.size() &&
           std::memcmp(haystack.data(), needle.data(), size_t(needle.size())) == 0;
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

// Prompts matched per slice: a large library's texts (megabytes at 20,000 prompts) are searched on
// several threads, a slice at a time.
constexpr qsizetype kSliceRows = 256;
constexpr qsizetype kMaxThreads = 4;

} // namespace

bool QuickPanelRanker::containsBytes(QByteArrayView haystack, QByteArrayView needle) {
    return ByteSearch::contains(haystack, needle);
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

    // Each slice writes only its own prompts' places; everything else is only read meanwhile.
    std::vector<Candidate> scored(count);
    std::vector<char> kept(count, 0);
    const QByteArrayView needle(q);
    const QList<QByteArray>& wordList = words;
    const std::vector<Known>& knownBefore = m_known;
    SplitWork::run(qsizetype(count), count >= size_t(2 * kSliceRows) ? kMaxThreads : 1, kSliceRows,
                   [&](qsizetype from, qsizetype to) {
                       for (size_t i = size_t(from); i < size_t(to); ++i) {
                           const bool absentBefore = narrowing && knownBefore[i] == Known::absent;
                           if (absentBefore)
                               known[i] = Known::absent;
                           const QuickPanelFoldedPrompt& prompt = library.prompts[i];
                           if (!foldedTerms.isEmpty() && !carriesEveryTag(prompt, foldedTerms))
                               continue;
                           std::optional<TextMatch> match;
                           if (!needle.isEmpty()) {
                               TextMatch m;
                               m.titleEquals = QByteArrayView(prompt.title) == needle;
                               m.titleBegins = startsWithBytes(prompt.title, needle);
                               m.titleContains = m.titleBegins || containsBytes(prompt.title, needle);
                               m.allWordsInTitle =
                                   wordList.size() >= 2 &&
                                   std::all_of(wordList.cbegin(), wordList.cend(), [&](const QByteArray& w) {
                                       return containsBytes(prompt.title, w);
                                   });
                               m.descriptionContains = containsBytes(prompt.description, needle);
                               m.textContains = !absentBefore && containsBytes(prompt.text, needle);
                               known[i] = m.textContains ? Known::present : Known::absent;
                               match = m;
                           }
                           scored[i] = {combineScore(match, prompt.favorite, prompt.pinned, prompt.lastUsedMs,
                                                     prompt.copyCount, nowMs),
                                        prompt.modifiedMs, qsizetype(i)};
                           kept[i] = 1;
                       }
                   });
    std::vector<Candidate> candidates;
    candidates.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (kept[i])
            candidates.push_back(scored[i]);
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
