#include "app/common/PromptSearchIndex.h"

#include "app/common/ByteSearch.h"
#include "app/common/SplitWork.h"
#include "core/models/PromptParsing.h"
#include "core/store/StoredPromptTexts.h"

#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

namespace cadrel::app {
namespace {

constexpr qsizetype kMadeTagListsKept = 4096;

} // namespace

PromptSearchIndex::PromptSearchIndex() : m_collator(titleCollator(QLocale())) {}

QCollator PromptSearchIndex::titleCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QCollatorSortKey PromptSearchIndex::titleKeyOf(const QCollator& collator, const QString& title) {
    // Folded first: the C locale's collator does not honour case insensitivity by itself.
    return collator.sortKey(title.toCaseFolded());
}

PromptSearchIndex::Entry& PromptSearchIndex::entry(const core::CachedPrompt& prompt) {
    auto it = m_entries.find(prompt.id());
    if (it != m_entries.end())
        return it->second;
    return make(prompt, prompt.promptTextUtf8());
}

void PromptSearchIndex::addStored(const core::CachedPrompt& prompt, QByteArrayView storedBody) {
    if (m_entries.find(prompt.id()) == m_entries.end())
        make(prompt, prompt.promptTextInMemory() ? QByteArrayView(prompt.promptTextUtf8()) : storedBody);
}

void PromptSearchIndex::addPending(const std::vector<const core::CachedPrompt*>& prompts,
                                   DescribedAhead ahead) {
    std::vector<const core::CachedPrompt*> missing;
    missing.reserve(prompts.size());
    qsizetype taken = 0;
    if (m_entries.empty() && !ahead.entries.empty()) {
        // The entries described ahead start without a version: those still without one after the
        // pass belong to no prompt given.
        m_entries = std::move(ahead.entries);
        for (const core::CachedPrompt* prompt : prompts) {
            const auto it = m_entries.find(prompt->id());
            if (it != m_entries.end() && it->second.version != 0)
                continue;
            if (it != m_entries.end() && describedAlike(it->second, ahead.tagsTexts, *prompt)) {
                it->second.textsPending = true;
                it->second.version = ++m_nextVersion;
                ++taken;
                continue;
            }
            if (it != m_entries.end())
                m_entries.erase(it);
            missing.push_back(prompt);
        }
        if (qsizetype(m_entries.size()) != taken)
            std::erase_if(m_entries, [](const auto& held) { return held.second.version == 0; });
    } else {
        for (const core::CachedPrompt* prompt : prompts) {
            if (m_entries.find(prompt->id()) == m_entries.end())
                missing.push_back(prompt);
        }
    }
    m_pendingCount += taken;
    // Decoding the tags and reading the dates is most of the work: each thread describes a part,
    // and only the map's insertions stay on this one.
    std::vector<Entry> made(missing.size());
    const qsizetype count = qsizetype(missing.size());
    const qsizetype threads = count < qsizetype(kParallelDescribeCount) ? 1 : 4;
    SplitWork::run(count, threads, (count + threads - 1) / threads, [&](qsizetype from, qsizetype to) {
        TagLists tagLists;
        for (qsizetype i = from; i < to; ++i)
            describe(made[size_t(i)], *missing[size_t(i)], tagLists);
    });
    m_entries.reserve(m_entries.size() + missing.size());
    for (size_t i = 0; i < missing.size(); ++i) {
        Entry& e = made[i];
        e.textsPending = true;
        e.version = ++m_nextVersion;
        m_entries.emplace(missing[i]->id(), std::move(e));
    }
    m_pendingCount += qsizetype(missing.size());
}

void PromptSearchIndex::describeAhead(const core::PromptRows& rows, DescribedAhead& into,
                                      const std::atomic_bool& stop) {
    constexpr size_t kRowsBetweenLooks = 256;
    if (stop.load(std::memory_order_relaxed))
        return;
    TagLists tagLists;
    into.entries.reserve(into.entries.size() + rows.size());
    into.tagsTexts.reserve(into.tagsTexts.size() + rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i % kRowsBetweenLooks == 0 && stop.load(std::memory_order_relaxed))
            return;
        const core::CachedPrompt* prompt = rows[i].first.get();
        Entry e;
        describe(e, *prompt, tagLists);
        into.entries.insert_or_assign(prompt->id(), std::move(e));
        into.tagsTexts.insert_or_assign(prompt->id(), prompt->tagsJSON());
    }
}

// Whether describing the prompt now would make the entry as it was described ahead: from the same
// dates and tags text.
bool PromptSearchIndex::describedAlike(const Entry& e, const std::unordered_map<qint64, QString>& tagsTexts,
                                       const core::CachedPrompt& prompt) {
    if (e.modifiedMs != prompt.localModifiedAt().toMSecsSinceEpoch())
        return false;
    const std::optional<qint64> lastUsed =
        prompt.lastUsedAt() ? std::optional(prompt.lastUsedAt()->toMSecsSinceEpoch()) : std::nullopt;
    if (e.lastUsedMs != lastUsed)
        return false;
    const auto tags = tagsTexts.find(prompt.id());
    return tags != tagsTexts.end() && tags->second == prompt.tagsJSON();
}

void PromptSearchIndex::foldLater(QFuture<FoldedBatch> batch) {
    m_batch = std::move(batch);
}

void PromptSearchIndex::takePendingTexts(const PromptLookup& lookup, bool wait) {
    if (m_pendingCount == 0)
        return;
    if (m_batch.isValid()) {
        if (!wait && !m_batch.isFinished())
            return;
        m_batch.waitForFinished();
        if (m_batch.resultCount() > 0)
            takeIn(m_batch.takeResult());
        m_batch = {};
    }
    if (m_pendingCount == 0)
        return;
    // The file could not be read (or changed under the batch): the rest are folded here.
    for (auto& [id, e] : m_entries) {
        if (!e.textsPending)
            continue;
        const core::CachedPrompt* prompt = lookup(id);
        const QByteArray body = prompt ? prompt->promptTextUtf8() : QByteArray();
        e.folded = prompt
                       ? m_texts.add(prompt->title(), prompt->promptDescription().value_or(QString()), body)
                       : FoldedText{};
        if (!ByteSearch::contains(body, "{{"))
            e.variableCount = 0;
        e.textsPending = false;
    }
    m_pendingCount = 0;
}

// An entry still pending has not changed since it was made (a save drops it), so the texts the
// file held when the batch read it are the entry's.
void PromptSearchIndex::takeIn(FoldedBatch batch) {
    for (FoldedBatch::Row& row : batch.rows) {
        const auto it = m_entries.find(row.id);
        if (it == m_entries.end() || !it->second.textsPending) {
            batch.texts.release(row.folded);
            continue;
        }
        Entry& e = it->second;
        e.folded = std::move(row.folded);
        if (!row.mayHaveVariables)
            e.variableCount = 0;
        e.textsPending = false;
        --m_pendingCount;
    }
    m_texts.adopt(batch.texts);
}

PromptSearchIndex::FoldedBatch PromptSearchIndex::foldStoredTexts(const QString& storePath) {
    FoldedBatch batch;
    core::StoredPromptTexts::read(storePath, [&batch](const core::StoredPromptTexts::Row& row) {
        batch.rows.push_back({row.id, batch.texts.add(row.title, row.description, row.bodyUtf8),
                              ByteSearch::contains(row.bodyUtf8, "{{")});
    });
    return batch;
}

void PromptSearchIndex::describe(Entry& e, const core::CachedPrompt& prompt, TagLists& made) {
    e.modifiedMs = prompt.localModifiedAt().toMSecsSinceEpoch();
    if (prompt.lastUsedAt())
        e.lastUsedMs = prompt.lastUsedAt()->toMSecsSinceEpoch();
    if (const auto known = made.constFind(prompt.tagsJSON()); known != made.cend()) {
        std::tie(e.tags, e.foldedTags) = *known;
        return;
    }
    e.tags = prompt.tags();
    // Tags are mostly lower case already: then the folded list is the same list.
    QStringList folded;
    folded.reserve(e.tags.size());
    for (const QString& tag : std::as_const(e.tags))
        folded.append(tag.toCaseFolded());
    e.foldedTags = folded == e.tags ? e.tags : folded;
    made.insert(prompt.tagsJSON(), {e.tags, e.foldedTags});
}

PromptSearchIndex::Entry& PromptSearchIndex::make(const core::CachedPrompt& prompt, QByteArrayView body) {
    Entry e;
    e.folded = m_texts.add(prompt.title(), prompt.promptDescription().value_or(QString()), body);
    // Most bodies have no placeholder at all, and that needs no parse.
    if (!ByteSearch::contains(body, "{{"))
        e.variableCount = 0;
    if (m_tagLists.size() > kMadeTagListsKept)
        m_tagLists.clear();
    describe(e, prompt, m_tagLists);
    e.version = ++m_nextVersion;
    return m_entries.emplace(prompt.id(), std::move(e)).first->second;
}

int PromptSearchIndex::variableCount(const core::CachedPrompt& prompt, Entry& e) {
    if (e.variableCount < 0) {
        // Decoded for the parse only: the prompt keeps no decoded copy of its body for this.
        const QString text = QString::fromUtf8(prompt.promptTextUtf8());
        e.variableCount = int(core::PromptParsing::variableNames(text).size());
    }
    return e.variableCount;
}

const QCollatorSortKey& PromptSearchIndex::titleKey(const core::CachedPrompt& prompt, Entry& e) {
    // Keys still being made are not waited for: making the few a sort needs costs less.
    if (!e.titleKey && m_titleKeys.isValid())
        takeReadyTitleKeys();
    if (!e.titleKey)
        e.titleKey = titleKeyOf(m_collator, prompt.title());
    return *e.titleKey;
}

QFuture<PromptSearchIndex::TitleKeyBatch>
PromptSearchIndex::keyTitlesLater(const QList<core::CachedPromptPtr>& prompts, PromptLookup lookup) {
    std::vector<TitleKeyBatch::Row> rows;
    rows.reserve(size_t(prompts.size()));
    for (const core::CachedPromptPtr& prompt : prompts) {
        const auto it = m_entries.find(prompt->id());
        if (it == m_entries.end() || !it->second.titleKey)
            rows.push_back({prompt->id(), prompt->title(), std::nullopt, 0});
    }
    if (rows.empty())
        return {};
    auto promise = std::make_shared<QPromise<TitleKeyBatch>>();
    m_titleKeys = promise->future();
    m_keyedPrompts = std::move(lookup);
    promise->start();
    static std::atomic<quint64> lastBatch{0};
    QThreadPool::globalInstance()->start(
        [promise, batchId = ++lastBatch, rows = std::move(rows), locale = m_collator.locale()]() mutable {
            TitleKeyBatch batch{batchId, std::move(rows)};
            placeTitles(batch.rows, locale);
            promise->addResult(std::move(batch));
            promise->finish();
        });
    return m_titleKeys;
}

void PromptSearchIndex::placeTitles(std::vector<TitleKeyBatch::Row>& rows, const QLocale& locale) {
    const qsizetype count = qsizetype(rows.size());
    // Making a key is most of the work, and each title's is its own. A collator is not shared
    // between threads.
    SplitWork::run(count, kKeyingThreads, kKeyingSliceTitles, [&](qsizetype from, qsizetype to) {
        const QCollator collator = titleCollator(locale);
        for (qsizetype i = from; i < to; ++i)
            rows[size_t(i)].key = titleKeyOf(collator, rows[size_t(i)].title);
    });
    // The keys are sorted in parts on several threads, then neighbouring parts are merged, pairs
    // of them at once.
    std::vector<qint32> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto less = [&rows](qint32 a, qint32 b) {
        return rows[size_t(a)].key->compare(*rows[size_t(b)].key) < 0;
    };
    const qsizetype partSize = std::max<qsizetype>((count + kKeyingThreads - 1) / kKeyingThreads, 1);
    SplitWork::run(count, kKeyingThreads, partSize, [&](qsizetype from, qsizetype to) {
        std::sort(order.begin() + from, order.begin() + to, less);
    });
    for (qsizetype width = partSize; width < count; width *= 2) {
        const qsizetype pairs = (count + 2 * width - 1) / (2 * width);
        SplitWork::run(pairs, pairs, 1, [&](qsizetype from, qsizetype to) {
            for (qsizetype pair = from; pair < to; ++pair) {
                const qsizetype begin = pair * 2 * width;
                const qsizetype middle = std::min(begin + width, count);
                const qsizetype end = std::min(begin + 2 * width, count);
                std::inplace_merge(order.begin() + begin, order.begin() + middle, order.begin() + end, less);
            }
        });
    }
    qint64 place = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && less(order[i - 1], order[i]))
            ++place;
        rows[size_t(order[i])].place = place;
    }
}

void PromptSearchIndex::awaitTitleKeys() {
    if (!m_titleKeys.isValid())
        return;
    m_titleKeys.waitForFinished();
    takeReadyTitleKeys();
}

// A key is taken only while its prompt still has the title it was made from: a prompt renamed
// meanwhile has its key made from its new title.
void PromptSearchIndex::takeReadyTitleKeys() {
    if (!m_titleKeys.isValid() || !m_titleKeys.isFinished())
        return;
    if (m_titleKeys.resultCount() > 0) {
        TitleKeyBatch batch = m_titleKeys.takeResult();
        for (TitleKeyBatch::Row& row : batch.rows) {
            const auto it = m_entries.find(row.id);
            if (it == m_entries.end() || it->second.titleKey)
                continue;
            const core::CachedPrompt* prompt = m_keyedPrompts ? m_keyedPrompts(row.id) : nullptr;
            if (!prompt || prompt->title() != row.title)
                continue;
            it->second.titleKey = std::move(row.key);
            it->second.titleBatch = batch.id;
            it->second.titlePlace = row.place;
        }
    }
    m_titleKeys = {};
    m_keyedPrompts = {};
}

bool PromptSearchIndex::containsLowered(const Entry& e, QByteArrayView needle) {
    // The texts are separated by NULs, which a needle without one cannot span.
    if (!memchr(needle.data(), '\0', size_t(needle.size())))
        return ByteSearch::contains(e.folded.all(), needle);
    return ByteSearch::contains(e.folded.title(), needle) ||
           ByteSearch::contains(e.folded.description(), needle) ||
           ByteSearch::contains(e.folded.text(), needle);
}

qint32 PromptSearchIndex::findLowered(const Entry& e, QByteArrayView needle, qint32 from) {
    return qint32(ByteSearch::indexOf(e.folded.all(), needle, from));
}

void PromptSearchIndex::drop(qint64 id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    m_pendingCount -= it->second.textsPending ? 1 : 0;
    m_texts.release(it->second.folded);
    m_entries.erase(it);
}

void PromptSearchIndex::apply(const core::StoreChanges& changes) {
    if (changes.cleared) {
        clear();
        return;
    }
    for (const auto* ids : {&changes.prompts.inserted, &changes.prompts.updated, &changes.prompts.deleted}) {
        for (qint64 id : *ids)
            drop(id);
    }
    compactIfWasteful();
}

// Saves leave the old texts of changed prompts behind in the buffer; once they are most of it, the
// live texts move to fresh chunks (a chunk still read elsewhere stays until its readers let go).
void PromptSearchIndex::compactIfWasteful() {
    if (!m_texts.isWasteful())
        return;
    FoldedTexts fresh;
    for (auto& [id, e] : m_entries)
        e.folded = fresh.copy(e.folded);
    m_texts = std::move(fresh);
}

void PromptSearchIndex::clear() {
    m_entries.clear();
    m_texts = {};
    m_pendingCount = 0;
    // A batch still being folded is let go of: nothing waits for it any more.
    m_batch = {};
    m_titleKeys = {};
    m_keyedPrompts = {};
}

} // namespace cadrel::app
