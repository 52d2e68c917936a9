/*
 * Builds a pseudo-random prompt library and hands it to a local store or to the fake service.
 * generate draws its values from one seeded generator, over a vocabulary built once per process
 * from a fixed seed of its own. The order of the draws is therefore part of the result: adding,
 * dropping or moving one changes what later draws yield. fill and seed both take the generated
 * prompts, but fill keeps their ids and dates, while seed sends neither and returns the ids the
 * service gave.
 */
#include "tests/support/RealisticCorpus.h"

#include "core/store/CachedPrompt.h"
#include "core/store/LibraryStore.h"
#include "tests/support/FakeService.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>

#include <memory>

namespace cadrel::test {

namespace {

constexpr int kVocabulary = 4000;

const QStringList& syllables() {
    static const QStringList list{"ka",  "lo", "mi", "ren", "sa",   "tor", "vel", "un", "pre", "dis",
                                  "con", "ar", "te", "ly",  "ment", "ion", "ex",  "in", "ro",  "qua",
                                  "bi",  "fe", "gu", "ho",  "ja",   "nu",  "pi",  "st", "wo",  "ze"};
    return list;
}

// Joins one to three syllables per word and draws again on a duplicate. Thirty syllables give up
// to 27,930 combinations, so 4000 distinct words are reached; raising kVocabulary near that number
// would make the loop crawl or never end.
const QStringList& vocabulary() {
    static const QStringList words = [] {
        QStringList list;
        list.reserve(kVocabulary);
        QSet<QString> seen;
        const QStringList& s = syllables();
        QRandomGenerator rng(7);
        while (list.size() < kVocabulary) {
            QString w;
            for (int n = 1 + rng.bounded(3); n > 0; --n)
                w += s.at(rng.bounded(int(s.size())));
            if (!seen.contains(w)) {
                seen.insert(w);
                list << w;
            }
        }
        return list;
    }();
    return words;
}

const QStringList& tagPool() {
    static const QStringList tags{
        "ai",      "work",    "writing",  "code",    "email",    "ideas",  "research", "marketing",
        "ml",      "daily",   "python",   "rust",    "seo",      "sales",  "support",  "legal",
        "finance", "hr",      "design",   "product", "data",     "sql",    "devops",   "travel",
        "health",  "fitness", "cooking",  "study",   "language", "poetry", "story",    "brainstorm",
        "summary", "review",  "planning", "meeting", "social",   "video",  "image",    "chat"};
    return tags;
}

// Word ranks follow a rough Zipf curve, as they do in real prose.
QString zipfWord(QRandomGenerator& rng) {
    // u lies in [0, 1), so 4000^u runs from 1 up to 4000 and low ranks come up far more often.
    // With u = 0.5 the power is 63.2 and the index 62, so half of the draws fall on the first 63
    // words. The clamp keeps rounding from leaving the list.
    const double u = rng.generateDouble();
    const int index = int(std::pow(double(kVocabulary), u)) - 1;
    return vocabulary().at(std::clamp(index, 0, kVocabulary - 1));
}

QString sentence(QRandomGenerator& rng, int words) {
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        text += zipfWord(rng);
    }
    return text;
}

// Adds whole sentences until the target of 1024 to 4095 characters is reached, so a body usually
// runs a little past it. The placeholders come after that, on top of the target.
QString body(QRandomGenerator& rng, bool withVariables) {
    const int target = 1024 + rng.bounded(3 * 1024);
    QString text;
    text.reserve(target + 64);
    while (text.size() < target) {
        QString s = sentence(rng, 6 + rng.bounded(14));
        // Safe to index because a sentence here has at least six words.
        s[0] = s[0].toUpper();
        text += s + QStringLiteral(". ");
        if (rng.bounded(8) == 0)
            text += QStringLiteral("\n\n");
    }
    if (withVariables) {
        text += QStringLiteral("\n\nTopic: {{topic}}");
        if (rng.bounded(2))
            text += QStringLiteral("\nAudience: {{audience}}");
    }
    return text;
}

} // namespace

// Indexes past the end wrap round, so 4000 gives word 0 again; a negative one is out of range. Low
// indexes are the words that bodies and titles use most.
QString RealisticCorpus::word(int index) {
    return vocabulary().at(index % kVocabulary);
}

int RealisticCorpus::vocabularySize() {
    return kVocabulary;
}

std::vector<RealisticCorpus::Prompt> RealisticCorpus::generate(int count, quint32 seed) {
    QRandomGenerator rng(seed);
    const QDateTime base = QDateTime(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC);
    std::vector<Prompt> prompts;
    prompts.reserve(count);
    for (int i = 1; i <= count; ++i) {
        Prompt p;
        p.id = i;
        p.title = sentence(rng, 2 + rng.bounded(5));
        p.title[0] = p.title[0].toUpper();
        // About one prompt in three has no description, and then no words are drawn for it.
        p.description = rng.bounded(3) ? sentence(rng, 8 + rng.bounded(16)) : QString();
        p.body = body(rng, rng.bounded(4) == 0);
        // Up to five draws; a repeated tag is dropped, so a prompt can end up with fewer tags than
        // draws.
        for (int t = rng.bounded(6); t > 0; --t) {
            const QString tag = tagPool().at(rng.bounded(int(tagPool().size())));
            if (!p.tags.contains(tag))
                p.tags << tag;
        }
        p.favorite = rng.bounded(10) == 0;
        p.pinned = rng.bounded(150) == 0;
        p.archived = rng.bounded(40) == 0;
        // Three in four prompts were never copied; the rest get 0 to 59.
        p.copyCount = rng.bounded(4) ? 0 : rng.bounded(60);
        // Counted from a fixed date, not from the current time, so that a seed gives the same
        // dates on any day.
        p.modifiedAt = base.addSecs(rng.bounded(600 * 86400));
        if (rng.bounded(3) == 0)
            p.lastUsedAt = p.modifiedAt.addSecs(rng.bounded(30 * 86400));
        prompts.push_back(std::move(p));
    }
    return prompts;
}

void RealisticCorpus::fill(core::LibraryStore& store, const std::vector<Prompt>& prompts) {
    store.transaction([&] {
        for (const Prompt& p : prompts) {
            core::CachedPrompt::Attributes a;
            a.id = p.id;
            a.title = p.title;
            if (!p.description.isEmpty())
                a.promptDescription = p.description;
            a.promptText = p.body;
            a.createdAt = p.modifiedAt.toString(Qt::ISODateWithMs);
            // Derived from the body, so the flag agrees with the placeholders that body() put
            // there.
            a.hasVariables = p.body.contains(QStringLiteral("{{"));
            auto prompt = std::make_shared<core::CachedPrompt>(a);
            prompt->setTags(p.tags);
            prompt->setFavorite(p.favorite);
            prompt->setPinned(p.pinned);
            prompt->setArchived(p.archived);
            prompt->setCopyCount(p.copyCount);
            prompt->setLocalModifiedAt(p.modifiedAt);
            if (p.lastUsedAt.isValid())
                prompt->setLastUsedAt(p.lastUsedAt);
            store.insert(prompt);
        }
    });
}

QJsonObject RealisticCorpus::fields(const Prompt& p) {
    QJsonObject f{
        {"title", p.title},        {"prompt", p.body},   {"tags", QJsonArray::fromStringList(p.tags)},
        {"favorite", p.favorite},  {"pinned", p.pinned}, {"archived", p.archived},
        {"copyCount", p.copyCount}};
    if (!p.description.isEmpty())
        f.insert("description", p.description);
    return f;
}

// The ids come back in the order of the prompts, so ids[i] belongs to prompts[i] even where it
// differs from that prompt's own id.
std::vector<qint64> RealisticCorpus::seed(FakeService& service, qint64 userId,
                                          const std::vector<Prompt>& prompts) {
    std::vector<qint64> ids;
    ids.reserve(prompts.size());
    for (const Prompt& p : prompts)
        ids.push_back(service.addPrompt(userId, fields(p)));
    return ids;
}

} // namespace cadrel::test
