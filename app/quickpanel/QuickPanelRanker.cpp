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

// What a query text found in one prompt. A text that contains the query contains everything the
// query contains, so a prompt's findings for a shorter text contained in the query bound its
// findings for the query: a part that lacked the shorter text lacks the query too. That holds for
// every word as well: each word of the shorter text lies within a word of the query.
enum Found : quint8 {
    searched = 1,
    titleEquals = 2,
    titleBegins = 4,
    titleContains = 8,
    everyWordInTitle = 16,
    descriptionContains = 32,
    textContains = 64,
};

// The prompt searched for `needle`, only in the parts that held the shorter text `bound` was found
// for (every part when `bound` was not searched).
quint8 search(const QuickPanelFoldedPrompt& prompt, QByteArrayView needle, const QList<QByteArray>& words,
              quint8 bound) {
    const auto mayHold = [bound](Found part) { return !(bound & searched) || (bound & part); };
    quint8 found = searched;
    if (mayHold(titleContains)) {
        if (QByteArrayView(prompt.title) == needle)
            found |= titleEquals;
        if (startsWithBytes(prompt.title, needle))
            found |= titleBegins | titleContains;
        else if (ByteSearch::contains(prompt.title, needle))
            found |= titleContains;
    }
    if (words.size() == 1) {
        if (found & titleContains)
            found |= everyWordInTitle;
    } else if (mayHold(everyWordInTitle) &&
               std::all_of(words.cbegin(), words.cend(),
                           [&](const QByteArray& w) { return ByteSearch::contains(prompt.title, w); })) {
        found |= everyWordInTitle;
    }
    if (mayHold(descriptionContains) && ByteSearch::contains(prompt.description, needle))
        found |= descriptionContains;
    if (mayHold(textContains) && ByteSearch::contains(prompt.text, needle))
        found |= textContains;
    return found;
}

TextMatch textMatch(quint8 found, qsizetype wordCount) {
    TextMatch m;
    m.titleEquals = found & titleEquals;
    m.titleBegins = found & titleBegins;
    m.titleContains = found & titleContains;
    m.allWordsInTitle = wordCount >= 2 && (found & everyWordInTitle);
    m.descriptionContains = found & descriptionContains;
    m.textContains = found & textContains;
    return m;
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
    if (library.generation == 0 || library.generation != m_generation) {
        m_remembered.clear();
        m_generation = library.generation;
    }
    // What this text found before, and the longest shorter text it contains that was searched.
    Remembered* same = nullptr;
    const Remembered* shorter = nullptr;
    for (Remembered& r : m_remembered) {
        if (r.found.size() != count)
            continue;
        if (r.text == q)
            same = &r;
        else if (!r.text.isEmpty() && q.contains(r.text) &&
                 (!shorter || r.text.size() > shorter->text.size()))
            shorter = &r;
    }
    std::vector<quint8> found;
    if (!q.isEmpty()) {
        if (same)
            found = std::move(same->found);
        else
            found.assign(count, 0);
    }

    // Each slice writes only its own prompts' places; everything else is only read meanwhile.
    std::vector<Candidate> scored(count);
    std::vector<char> kept(count, 0);
    const QByteArrayView needle(q);
    const QList<QByteArray>& wordList = words;
    SplitWork::run(qsizetype(count), count >= size_t(2 * kSliceRows) ? kMaxThreads : 1, kSliceRows,
                   [&](qsizetype from, qsizetype to) {
                       for (size_t i = size_t(from); i < size_t(to); ++i) {
                           const QuickPanelFoldedPrompt& prompt = library.prompts[i];
                           if (!foldedTerms.isEmpty() && !carriesEveryTag(prompt, foldedTerms))
                               continue;
                           std::optional<TextMatch> match;
                           if (!needle.isEmpty()) {
                               if (!(found[i] & searched))
                                   found[i] =
                                       search(prompt, needle, wordList, shorter ? shorter->found[i] : 0);
                               match = textMatch(found[i], wordList.size());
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

    if (!q.isEmpty() && library.generation != 0) {
        if (same) {
            same->found = std::move(found);
            std::rotate(m_remembered.begin(), m_remembered.begin() + (same - m_remembered.data()),
                        m_remembered.begin() + (same - m_remembered.data()) + 1);
        } else {
            if (qsizetype(m_remembered.size()) == rememberedTexts)
                m_remembered.pop_back();
            m_remembered.insert(m_remembered.begin(), Remembered{q, std::move(found)});
        }
    }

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
