#include "app/quickpanel/QuickPanelRanker.h"

#include "app/common/ByteSearch.h"
#include "app/common/Prefetch.h"
#include "app/common/SplitWork.h"
#include "core/models/TextRules.h"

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
//
// The title and description are always searched; the body, the longest part by far, only when it
// can decide whether the prompt is among the shown places (textSearched tells).
enum Found : quint8 {
    searched = 1,
    titleEquals = 2,
    titleBegins = 4,
    titleContains = 8,
    everyWordInTitle = 16,
    descriptionContains = 32,
    textSearched = 64,
    textContains = 128,
};

bool mayHold(quint8 bound, Found part) {
    const quint8 partSearched = part == textContains ? textSearched : searched;
    return !(bound & partSearched) || (bound & part);
}

// The title and description searched for `needle`, in the parts that held the shorter text `bound`
// was found for (every part when `bound` was not searched); the body is taken as lacking it when
// the shorter text's search found it lacked that.
quint8 searchShortParts(const QuickPanelFoldedPrompt& prompt, QByteArrayView needle,
                        const QList<QByteArray>& words, quint8 bound) {
    quint8 found = searched;
    if (mayHold(bound, titleContains)) {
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
    } else if (mayHold(bound, everyWordInTitle) &&
               std::all_of(words.cbegin(), words.cend(),
                           [&](const QByteArray& w) { return ByteSearch::contains(prompt.title, w); })) {
        found |= everyWordInTitle;
    }
    if (mayHold(bound, descriptionContains) && ByteSearch::contains(prompt.description, needle))
        found |= descriptionContains;
    if (!mayHold(bound, textContains))
        found |= textSearched;
    return found;
}

quint8 searchText(const QuickPanelFoldedPrompt& prompt, QByteArrayView needle, quint8 found, quint8 bound) {
    if (found & textSearched)
        return found;
    found |= textSearched;
    if (mayHold(bound, textContains) && ByteSearch::contains(prompt.text, needle))
        found |= textContains;
    return found;
}

TextMatch textMatch(quint8 found, qsizetype wordCount, bool textContainsIt) {
    TextMatch m;
    m.titleEquals = found & titleEquals;
    m.titleBegins = found & titleBegins;
    m.titleContains = found & titleContains;
    m.allWordsInTitle = wordCount >= 2 && (found & everyWordInTitle);
    m.descriptionContains = found & descriptionContains;
    m.textContains = textContainsIt;
    return m;
}

struct Candidate {
    double score;
    qint64 modifiedMs;
    qsizetype index;
};

// The ranking order: higher score first, then the later modification, then the passed order (as a
// stable sort keeps it).
bool ranksBefore(const Candidate& a, const Candidate& b) {
    if (a.score != b.score)
        return a.score > b.score;
    if (a.modifiedMs != b.modifiedMs)
        return a.modifiedMs > b.modifiedMs;
    return a.index < b.index;
}

// Prompts matched per slice: a large library's texts (megabytes at 20,000 prompts) are searched on
// several threads, a slice at a time.
constexpr qsizetype kSliceRows = 256;
constexpr qsizetype kMaxThreads = 4;
// Bodies searched per slice: a body is a kilobyte or more.
constexpr qsizetype kSliceBodies = 64;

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
            QString lower = core::TextRules::searchFolded(tag);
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

    const QString lowerText = core::TextRules::searchFolded(parsed.text);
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
    // A prompt whose body was not searched gets the score it has if the body lacks the text (a
    // bound from below) and, in `upper`, the score it has if the body holds it.
    std::vector<Candidate> scored(count);
    std::vector<double> upper(q.isEmpty() ? 0 : count);
    std::vector<char> kept(count, 0);
    const QByteArrayView needle(q);
    const QList<QByteArray>& wordList = words;
    const auto scoreOf = [&](const QuickPanelFoldedPrompt& prompt, quint8 f, bool textContainsIt) {
        return sumScore(textMatch(f, wordList.size(), textContainsIt), prompt.favorite, prompt.pinned,
                        recencyScore(prompt.lastUsedMs, nowMs), prompt.popularity);
    };
    SplitWork::run(
        qsizetype(count), count >= size_t(2 * kSliceRows) ? kMaxThreads : 1, kSliceRows,
        [&](qsizetype from, qsizetype to) {
            for (size_t i = size_t(from); i < size_t(to); ++i) {
                // The texts lie between the bodies, far apart: ask for those to be searched some
                // rows ahead.
                if (!needle.isEmpty() && i + Prefetch::kRowsAhead < size_t(to)) {
                    const size_t j = i + Prefetch::kRowsAhead;
                    const quint8 bound = shorter ? shorter->found[j] : 0;
                    if (!(found[j] & searched)) {
                        if (mayHold(bound, titleContains) || mayHold(bound, everyWordInTitle))
                            Prefetch::line(library.prompts[j].title.data());
                        if (mayHold(bound, descriptionContains))
                            Prefetch::line(library.prompts[j].description.data());
                    }
                }
                const QuickPanelFoldedPrompt& prompt = library.prompts[i];
                if (!foldedTerms.isEmpty() && !carriesEveryTag(prompt, foldedTerms))
                    continue;
                double score;
                if (needle.isEmpty()) {
                    score = sumScore(std::nullopt, prompt.favorite, prompt.pinned,
                                     recencyScore(prompt.lastUsedMs, nowMs), prompt.popularity);
                } else {
                    quint8& f = found[i];
                    if (!(f & searched))
                        f = searchShortParts(prompt, needle, wordList, shorter ? shorter->found[i] : 0);
                    const std::optional<double> recency = recencyScore(prompt.lastUsedMs, nowMs);
                    const std::optional<TextMatch> match = textMatch(f, wordList.size(), f & textContains);
                    score = sumScore(match, prompt.favorite, prompt.pinned, recency, prompt.popularity);
                    if (f & textSearched) {
                        upper[i] = score;
                    } else {
                        TextMatch withText = *match;
                        withText.textContains = true;
                        upper[i] =
                            sumScore(withText, prompt.favorite, prompt.pinned, recency, prompt.popularity);
                    }
                }
                scored[i] = {score, prompt.modifiedMs, qsizetype(i)};
                kept[i] = 1;
            }
        });
    // The `limit` best by score where known and by the lower bound elsewhere: at least that many
    // prompts rank at or above the last of them, so a prompt that ranks below it even with its body
    // holding the text is never shown. Only the others contend, and only their bodies are searched.
    const size_t wanted = size_t(std::max(limit, 1));
    std::vector<Candidate> best;
    best.reserve(wanted + 1);
    for (size_t i = 0; i < count; ++i) {
        if (!kept[i] || (best.size() == wanted && !ranksBefore(scored[i], best.back())))
            continue;
        best.insert(std::upper_bound(best.begin(), best.end(), scored[i], ranksBefore), scored[i]);
        if (best.size() > wanted)
            best.pop_back();
    }
    std::vector<Candidate> contenders;
    std::vector<size_t> open; // places in `contenders` whose body decides
    for (size_t i = 0; i < count; ++i) {
        if (!kept[i])
            continue;
        const bool known = q.isEmpty() || (found[i] & textSearched);
        if (best.size() == wanted && ranksBefore(best.back(), {known ? scored[i].score : upper[i],
                                                               scored[i].modifiedMs, qsizetype(i)}))
            continue;
        if (!known)
            open.push_back(contenders.size());
        contenders.push_back(scored[i]);
    }
    SplitWork::run(qsizetype(open.size()), open.size() >= size_t(2 * kSliceBodies) ? kMaxThreads : 1,
                   kSliceBodies, [&](qsizetype from, qsizetype to) {
                       for (qsizetype o = from; o < to; ++o) {
                           Candidate& contender = contenders[open[size_t(o)]];
                           const size_t i = size_t(contender.index);
                           const QuickPanelFoldedPrompt& prompt = library.prompts[i];
                           found[i] = searchText(prompt, needle, found[i], shorter ? shorter->found[i] : 0);
                           contender.score = scoreOf(prompt, found[i], found[i] & textContains);
                       }
                   });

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

    // The index keeps equal prompts in passed order, as a stable sort would.
    const size_t shown = std::min(contenders.size(), wanted);
    std::partial_sort(contenders.begin(), contenders.begin() + qsizetype(shown), contenders.end(),
                      ranksBefore);
    QList<qint64> ranked;
    for (size_t i = 0; i < shown; ++i)
        ranked.append(library.prompts[size_t(contenders[i].index)].id);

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

void QuickPanelRanker::forget() {
    m_generation = 0;
    m_remembered.clear();
}

} // namespace cadrel::app
