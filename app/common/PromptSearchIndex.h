#pragma once

#include "app/common/FoldedTexts.h"
#include "core/store/CachedPrompt.h"
#include "core/store/StoreChanges.h"
#include "core/store/StoreCheckAhead.h"

#include <QByteArray>
#include <QCollator>
#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace cadrel::app {

// What the prompt list derives from each cached prompt (lower-cased texts, decoded tags, variable
// count, title sort key), computed once per stored change of the prompt rather than on every
// keystroke or paint. Entries are dropped by apply() for the prompts a save touched. The
// lower-cased texts live in one shared buffer (FoldedTexts); building an entry hands the prompt's
// body over as UTF-8 without decoding it, so a body nobody reads stays out of memory.
class PromptSearchIndex {
public:
    struct Entry {
        // Title, description and body folded for search (core::TextRules::searchFolded), as UTF-8.
        FoldedText folded;
        QStringList tags;       // stored order and spelling
        QStringList foldedTags; // case-folded, for comparisons that ignore case
        int variableCount = -1; // distinct {{variable}} names of the text; -1 until first asked
        qint64 modifiedMs = 0;  // localModifiedAt
        std::optional<qint64> lastUsedMs;
        std::optional<QCollatorSortKey> titleKey;
        // Where a key made ahead places the title among the batch it was made in (0 for a key
        // made alone): comparing places is comparing keys within one batch.
        quint64 titleBatch = 0;
        qint64 titlePlace = 0;
        // The list row's height, measured once per change of the prompt; -1 until then.
        int rowHeight = -1;
        // Differs between any two entries made for a prompt: a new version means the prompt changed.
        quint64 version = 0;
        // Made by addPending(): `folded` is empty until the batch folded elsewhere is taken in.
        bool textsPending = false;
    };

    // Texts folded on a worker thread straight from the store file (foldStoredTexts).
    struct FoldedBatch {
        struct Row {
            qint64 id = 0;
            FoldedText folded;
            bool mayHaveVariables = true;
        };
        FoldedTexts texts;
        std::vector<Row> rows;
    };
    // Entries described elsewhere (describeAhead()), by prompt id, each with the tags text it was
    // made from: with the prompt's dates, all that describing reads.
    struct DescribedAhead {
        std::unordered_map<qint64, Entry> entries;
        std::unordered_map<qint64, QString> tagsTexts;
    };
    // Finds the prompt of an entry whose texts must be folded here after all.
    using PromptLookup = std::function<const core::CachedPrompt*(qint64 id)>;

    PromptSearchIndex();

    // Entries stay valid until apply() or clear() drops them. A body only in the store is read
    // from it (and not kept).
    Entry& entry(const core::CachedPrompt& prompt);
    // Makes the prompt's entry, if it has none, from its body as stored (unless the prompt holds a
    // newer one in memory): for building many entries in one pass over the store.
    void addStored(const core::CachedPrompt& prompt, QByteArrayView storedBody);
    // Makes the entries of the prompts that have none, without their folded texts: they come from
    // the batch given to foldLater(). Until they are taken in, whoever reads `folded` calls
    // awaitPendingTexts(). A whole library's entries are described on several threads; the prompts
    // must not change meanwhile.
    // Entries described ahead are taken, into an index that has none yet, for the prompts that still
    // read as they did then; the others are described here.
    void addPending(const std::vector<const core::CachedPrompt*>& prompts, DescribedAhead ahead = {});
    // Describes the rows' prompts as addPending() would, adding them to `into`, until `stop` is set
    // (any thread; the prompts must not change meanwhile).
    static void describeAhead(const core::PromptRows& rows, DescribedAhead& into,
                              const std::atomic_bool& stop);
    // From this many prompts on, addPending() describes them on several threads.
    static constexpr size_t kParallelDescribeCount = 4096;
    void foldLater(QFuture<FoldedBatch> batch);
    bool hasPendingTexts() const { return m_pendingCount > 0; }
    // Waits for the batch if it is still being folded and takes it in; an entry the batch missed
    // is folded here from its prompt.
    void awaitPendingTexts(const PromptLookup& lookup) { takePendingTexts(lookup, true); }
    // Takes the batch in if it is ready, without waiting.
    void takeReadyTexts(const PromptLookup& lookup) { takePendingTexts(lookup, false); }
    // Reads the file and folds every stored prompt's texts, as entry() would (any thread).
    static FoldedBatch foldStoredTexts(const QString& storePath);

    int variableCount(const core::CachedPrompt& prompt) { return variableCount(prompt, entry(prompt)); }
    int variableCount(const core::CachedPrompt& prompt, Entry& entry);
    // The key a title sorts by (alphabetically, ignoring case, in the user's locale).
    const QCollatorSortKey& titleKey(const core::CachedPrompt& prompt, Entry& entry);

    // Title keys made on worker threads, each with the title it was made from and the title's place
    // among the batch's titles (equal keys, equal places).
    struct TitleKeyBatch {
        struct Row {
            qint64 id;
            QString title;
            std::optional<QCollatorSortKey> key;
            qint64 place = 0;
        };
        quint64 id = 0;
        std::vector<Row> rows;
    };
    // Starts making, on worker threads, the title keys of these prompts, but for those whose
    // entries have one: the first alphabetical sort of a large library then only compares. The
    // prompts need no entries yet, so this can start as soon as they are read. A key is taken by
    // the entry of a prompt that `lookup` finds with the title the key was made from; a sort that
    // comes first makes its own. Returns the batch to be told when it is ready (invalid when
    // nothing is made).
    QFuture<TitleKeyBatch> keyTitlesLater(const QList<core::CachedPromptPtr>& prompts, PromptLookup lookup);
    // Takes the keys in if they are ready.
    void takeReadyTitleKeys();
    // Waits for the keys being made, if any, and takes them in: for a sort of many titles, which
    // would otherwise make again what the worker is about to finish.
    void awaitTitleKeys();
    bool makingTitleKeys() const { return m_titleKeys.isValid(); }
    // Keys the rows' titles as titleKey() does and places each among the others: on several
    // threads, each with a collator of its own.
    static void placeTitles(std::vector<TitleKeyBatch::Row>& rows, const QLocale& locale);
    // Threads placeTitles() uses at most, and the titles one keys at a time.
    static constexpr qsizetype kKeyingThreads = 6;
    static constexpr qsizetype kKeyingSliceTitles = 2048;

    void apply(const core::StoreChanges& changes);

    // Whether the folded needle (UTF-8) occurs in the prompt's lower-cased title, description
    // or text.
    static bool containsLowered(const Entry& entry, QByteArrayView needle);
    // Where the folded needle (UTF-8, without NULs) first occurs in the entry's texts at or
    // after `from`, or -1. A needle that extends another occurs no earlier than that one did.
    static qint32 findLowered(const Entry& entry, QByteArrayView needle, qint32 from);
    void clear();

    // The bytes the lower-cased texts of the current entries take.
    qsizetype foldedBytes() const { return m_texts.liveBytes(); }
    // The bytes of the buffer's chunks made since it was last compacted (live texts and waste).
    qsizetype foldedBufferBytes() const { return m_texts.allocatedBytes(); }

private:
    // Tag lists already made, by the stored tags text: prompts with the same tags share one list.
    using TagLists = QHash<QString, std::pair<QStringList, QStringList>>;

    Entry& make(const core::CachedPrompt& prompt, QByteArrayView body);
    static void describe(Entry& e, const core::CachedPrompt& prompt, TagLists& made);
    static bool describedAlike(const Entry& e, const std::unordered_map<qint64, QString>& tagsTexts,
                               const core::CachedPrompt& prompt);
    void takePendingTexts(const PromptLookup& lookup, bool wait);
    // The same collator wherever a title key is made, so keys made on any thread compare alike.
    static QCollator titleCollator(const QLocale& locale);
    static QCollatorSortKey titleKeyOf(const QCollator& collator, const QString& title);
    void takeIn(FoldedBatch batch);
    void drop(qint64 id);
    void compactIfWasteful();

    std::unordered_map<qint64, Entry> m_entries;
    FoldedTexts m_texts;
    // For entries made one at a time (a pull, a save); emptied now and then so lists of tags no
    // prompt has any more do not stay.
    TagLists m_tagLists;
    QCollator m_collator;
    quint64 m_nextVersion = 0;
    qsizetype m_pendingCount = 0;
    QFuture<FoldedBatch> m_batch;
    QFuture<TitleKeyBatch> m_titleKeys;
    PromptLookup m_keyedPrompts;
};

// A cached prompt with its index entry, so the list can be filtered and ordered per keystroke
// without looking entries up.
struct IndexedPrompt {
    core::CachedPromptPtr prompt;
    PromptSearchIndex::Entry* entry = nullptr;
};

} // namespace cadrel::app
