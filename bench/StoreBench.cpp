// The library store against a 20,000-prompt library, next to the same work done with raw prepared
// SQLite statements (the floor). Run: build/bench/bench_StoreBench
#include "core/models/Prompt.h"
#include "core/models/PromptParsing.h"
#include "core/store/JsonText.h"
#include "core/store/LibraryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <memory>
#include <stdexcept>

using namespace cadrel::core;

namespace {

// This size must stay at least as large as the upsert count, because their integer quotient is the
// step between the ids that get changed.
constexpr int kLibrarySize = 20000;
constexpr int kUpserts = 1000;

// Words that stand in the list more than once are drawn more often. Adding or removing one changes
// what the seeded generator picks, and so the text of the whole library.
const QStringList& words() {
    static const QStringList list =
        QString(
            "the a an of to and in for with on as by from that this these those write explain summarise "
            "rewrite translate review code function class test data model output input prompt user system "
            "assistant context example format markdown json table list step detail clear concise tone "
            "audience expert beginner bullet paragraph section heading reference source article email "
            "report plan draft outline question answer reason because therefore however also then first "
            "second finally include avoid keep make sure use given following below above each every "
            "language python rust swift sql query schema performance memory error edge case review refactor")
            .split(' ', Qt::SkipEmptyParts);
    return list;
}

QString sentence(QRandomGenerator& random, int minWords, int maxWords) {
    // The upper bound of bounded() is exclusive, so the added 1 lets maxWords itself be drawn: a
    // call with 3 and 8 gives 3 to 8 words.
    const int count = int(random.bounded(minWords, maxWords + 1));
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << words().at(int(random.bounded(words().size())));
    return parts.join(' ');
}

// A prompt body of 1 to 4 KB, with a placeholder in about a third of them.
QString body(QRandomGenerator& random) {
    // The target lies between 1024 and 4096 characters. The loop only checks it between sentences,
    // so a body ends a little above its target and not exactly on it.
    const int target = int(random.bounded(1024, 4097));
    QString text;
    while (text.size() < target) {
        text += sentence(random, 8, 20) + ". ";
        // The draw is made once per sentence, so one body can hold several placeholders, and
        // longer bodies are likelier to hold one.
        if (random.bounded(12) == 0)
            text += "{{topic}} ";
        if (random.bounded(6) == 0)
            text += '\n';
    }
    return text;
}

// Builds one prompt in the service's JSON form. The random draws happen in a fixed order, so the
// same seed gives the same text, tags and flags on each run; only the uuid comes from outside the
// seeded generator and differs.
QJsonObject recordJson(qint64 id, QRandomGenerator& random) {
    static const QStringList tagPool = QString("writing coding work email research marketing seo python "
                                               "review summary translation image chat planning ideas "
                                               "study legal health travel finance personal")
                                           .split(' ');
    QJsonArray tags;
    // The count is drawn once, in the loop's initialiser, and gives 1 to 5 tags. Tags are drawn
    // independently, so the same one can appear twice in a record.
    for (int i = 0, n = int(random.bounded(1, 6)); i < n; ++i)
        tags.append(tagPool.at(int(random.bounded(tagPool.size()))));
    QJsonObject o{{"id", id},
                  {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                  {"title", sentence(random, 3, 8)},
                  {"prompt", body(random)},
                  {"outputType", random.bounded(4) == 0 ? "markdown" : "text"},
                  {"tags", tags},
                  {"favorite", random.bounded(10) == 0},
                  {"pinned", random.bounded(30) == 0},
                  {"copyCount", int(random.bounded(200))},
                  {"createdAt", "2025-06-01T10:00:00Z"},
                  {"updatedAt", "2026-01-15T08:30:00Z"},
                  {"content_updated_at", "2026-01-15T08:30:00Z"}};
    // A key that isn't drawn is left out of the object altogether. About half of the records get a
    // description, a fifth an output and a third a model, so the library mixes filled and missing
    // fields.
    if (random.bounded(2) == 0)
        o.insert("description", sentence(random, 6, 18));
    if (random.bounded(5) == 0)
        o.insert("output", sentence(random, 20, 60));
    if (random.bounded(3) == 0)
        o.insert("model", "openai/gpt-4o");
    return o;
}

// Goes through the JSON parser so that the benchmarks use prompts in the form parsing gives them.
// The result is dereferenced without a check, so recordJson must keep supplying whatever fromJson
// requires.
Prompt record(qint64 id, QRandomGenerator& random) {
    return *Prompt::fromJson(recordJson(id, random));
}

// The library, and two sets of 1,000 service records: changes to stored prompts, and new prompts.
struct Library {
    // Ids 1 to 20,000, the content of the template store.
    QList<Prompt> prompts;
    // Both sets hold the same 1,000 ids with separately drawn content, so that rounds can
    // alternate between them and still change the rows.
    QList<Prompt> changed[2];
    // Ids 20,001 to 21,000, directly after the library's own, so none of them exists in a fresh
    // copy.
    QList<Prompt> added;

    Library() {
        // One generator feeds all the lists in turn. An extra draw anywhere shifts every record
        // made after it, which makes results hard to compare with earlier runs.
        QRandomGenerator random(42);
        for (int id = 1; id <= kLibrarySize; ++id)
            prompts << record(id, random);
        for (int i = 0; i < kUpserts; ++i) {
            // Spreads the changes evenly over the library with a step of 20000 / 1000 = 20: i = 0
            // gives id 1, i = 1 gives 21 and i = 999 gives 19981.
            const qint64 id = 1 + qint64(i) * (kLibrarySize / kUpserts);
            for (auto& set : changed)
                set << record(id, random);
            added << record(kLibrarySize + 1 + i, random);
        }
    }
};

// Built on the first call and shared read-only by all the benchmarks; main makes that call before
// any of them runs.
const Library& library() {
    static const Library instance;
    return instance;
}

// A store file holding the library, written once; every benchmark works on its own copy.
const QString& templateFile() {
    // Must be declared before the path, whose initialiser already needs the folder. Being static,
    // the folder lasts until the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath("template.store");
        // The store is local to the lambda, so it is closed before the path is returned and before
        // anyone can copy the file.
        LibraryStore store(LibraryStoreConfig::onDisk(file));
        // One transaction around all 20,000 upserts avoids a separate save for each prompt.
        store.transaction([&] {
            for (const Prompt& p : library().prompts)
                store.upsertFromServer(p);
        });
        return file;
    }();
    return path;
}

// The folder has to outlive whatever is opened on the returned path. The benchmarks declare it
// before their store or database, so it is destroyed after them.
QString copyOfLibrary(const QTemporaryDir& dir) {
    templateFile();
    const QString file = dir.filePath("Cadrel.store");
    // QFile::copy does not overwrite an existing file, so an old one has to go first. The log and
    // shared-memory files go with it, since they would belong to the previous database and not to
    // the new copy.
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    if (!QFile::copy(templateFile(), file))
        throw std::runtime_error("cannot copy the template store");
    // The store keeps its log's file when it closes (it starts over in the same blocks), and what
    // the log still holds belongs with the file.
    const QString log = templateFile() + QStringLiteral("-wal");
    if (QFile::exists(log) && !QFile::copy(log, file + QStringLiteral("-wal")))
        throw std::runtime_error("cannot copy the template store's log");
    return file;
}

// Heap bytes in use (small blocks and large mapped ones); file pages of the store are not counted.
double heapMiB() {
    // Specific to glibc. uordblks counts the allocated bytes in the heap arenas and hblkhd those
    // in separately mapped blocks, so both are needed for the total.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// ---- raw SQLite: the floor ----

class RawDb {
public:
    explicit RawDb(const QString& path) {
        // Without the create flag a missing file is an error here, not a new empty database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("open failed");
        // The store's own settings.
        exec("PRAGMA journal_mode = WAL");
        // 256 MiB. SQLite keeps this setting per connection, not in the file, so each new
        // connection has to set it again.
        exec("PRAGMA mmap_size = 268435456");
    }
    ~RawDb() {
        // Statements must be finalised before the close, because sqlite3_close refuses to close a
        // connection that still has some. Slots that were never prepared are null, which
        // sqlite3_finalize accepts.
        for (sqlite3_stmt* s : {m_select, m_update, m_insert, m_all})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    // Prepares a statement on first use and returns the cached one afterwards. The SQL is ignored
    // once the slot is filled, so a slot must be given the same text in every call.
    sqlite3_stmt* prepare(sqlite3_stmt*& slot, const QString& sql) {
        if (!slot && sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &slot,
                                        nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return slot;
    }

    // The store's upsert written by hand: look the id up, update every column or insert, commit.
    void upsert(const Prompt& p) {
        const EntitySchema& schema = CachedPrompt::schema();
        sqlite3_stmt* select = prepare(m_select, "SELECT rowid FROM \"CachedPrompt\" WHERE \"id\" = ?");
        // Each prompt gets a transaction of its own, so the cost of a commit is paid per upsert,
        // as in the store benchmarks that save one prompt at a time.
        exec("BEGIN");
        sqlite3_bind_int64(select, 1, p.id);
        const bool found = sqlite3_step(select) == SQLITE_ROW;
        // The row id has to be read before the reset below, which ends access to the current row.
        // The reset in turn is needed before the next call can bind a new id.
        const qint64 rowId = found ? sqlite3_column_int64(select, 0) : 0;
        sqlite3_reset(select);
        sqlite3_stmt* write =
            found ? prepare(m_update, schema.updateSql()) : prepare(m_insert, schema.insertSql());
        bind(write, p);
        // bind fills parameters 1 to 27, one per column, for both statements. The update takes the
        // row id as one more, number 28; a column added to bind moves this number too.
        if (found)
            sqlite3_bind_int64(write, 28, rowId);
        if (sqlite3_step(write) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(write);
        exec("COMMIT");
    }

    // Holds a row's values by kind and not by column: a value's place depends on how many of its
    // kind came before it in that row.
    struct Row {
        QString strings[16];
        QByteArray body;
        qint64 numbers[11];
    };

    // Every row with every column in the store's in-memory form: text as QString, the body as
    // its UTF-8 bytes (decoded when first read, as the store does).
    std::vector<Row> readAll() {
        sqlite3_stmt* all = prepare(m_all, CachedPrompt::schema().selectAllSql());
        std::vector<Row> rows;
        // Reserving room for the known library size keeps the vector from growing and moving rows
        // during the measurement.
        rows.reserve(kLibrarySize);
        while (sqlite3_step(all) == SQLITE_ROW) {
            Row row{};
            int s = 0, n = 0;
            for (int c = 0; c < 27; ++c) {
                // The type is that of the value in this row, not of the column. A NULL therefore
                // takes the default branch, where it reads as 0 and uses up a number slot.
                switch (sqlite3_column_type(all, c)) {
                case SQLITE_TEXT:
                    // The clamp keeps the index inside the array. Values beyond the last slot are
                    // still decoded, so their cost counts, but they overwrite each other there.
                    row.strings[std::min(s++, 15)] =
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(all, c)),
                                          sqlite3_column_bytes(all, c));
                    break;
                case SQLITE_BLOB:
                    // SQLite's buffer is valid only until the next step, so the bytes are copied,
                    // here as in the text branch.
                    row.body = QByteArray(static_cast<const char*>(sqlite3_column_blob(all, c)),
                                          sqlite3_column_bytes(all, c));
                    break;
                default:
                    // With the columns as bind writes them, the id, five flags, password flag, two
                    // counts, time, constant NULL and variables flag already make 12 values for 11
                    // slots, so the last ones share slot 10.
                    row.numbers[std::min(n++, 10)] = sqlite3_column_int64(all, c);
                }
            }
            rows.push_back(std::move(row));
        }
        // Lets the cached statement start from the first row in the next call, and ends its read
        // of the database.
        sqlite3_reset(all);
        return rows;
    }

private:
    static void text(sqlite3_stmt* s, int i, const QString& value) {
        const QByteArray utf8 = value.toUtf8();
        // The UTF-8 buffer dies when this function returns, before the statement runs, so
        // SQLITE_TRANSIENT tells SQLite to make its own copy.
        sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // A missing value becomes NULL, whereas an empty string that is present is stored as empty
    // text.
    static void text(sqlite3_stmt* s, int i, const std::optional<QString>& value) {
        if (value)
            text(s, i, *value);
        else
            sqlite3_bind_null(s, i);
    }
    static void integer(sqlite3_stmt* s, int i, const std::optional<qint64>& value) {
        if (value)
            sqlite3_bind_int64(s, i, *value);
        else
            sqlite3_bind_null(s, i);
    }

    // The same values the store writes, with the same conversions.
    static void bind(sqlite3_stmt* s, const Prompt& p) {
        // SQLite numbers parameters from 1, hence the increment before each use. The order of the
        // calls below is the column order of the schema's insert and update statements, so a line
        // moved here writes its value into another column.
        int i = 0;
        sqlite3_bind_int64(s, ++i, p.id);
        text(s, ++i, p.uuid);
        text(s, ++i, p.title);
        text(s, ++i, p.description);
        text(s, ++i, p.promptText);
        text(s, ++i, OutputTypes::rawValue(p.outputType));
        text(s, ++i, p.output ? std::optional(JsonText::writeValue(p.output->toJson())) : std::nullopt);
        text(s, ++i, JsonText::writeStringArray(p.tags));
        text(s, ++i, p.model);
        // Five flags, parameters 10 to 14, stored as 0 or 1.
        for (bool flag : {p.favorite, p.nsfw, p.isDraft, p.pinned, p.archived})
            sqlite3_bind_int64(s, ++i, flag);
        text(s, ++i, p.shareToken);
        // A missing password flag is stored as 0, while a missing version count two lines down
        // stays NULL.
        sqlite3_bind_int64(s, ++i, p.sharePasswordProtected.value_or(false));
        sqlite3_bind_int64(s, ++i, p.copyCount);
        integer(s, ++i, p.versionCount);
        text(s, ++i, p.sourceUrl);
        text(s, ++i, p.createdAt);
        text(s, ++i, p.updatedAt);
        text(s, ++i, p.deletedAt);
        text(s, ++i, p.contentUpdatedAt);
        // Taken from the clock at each call, so this column changes even when the same prompt is
        // written again.
        sqlite3_bind_int64(s, ++i, QDateTime::currentMSecsSinceEpoch());
        sqlite3_bind_null(s, ++i);
        // The body is searched for placeholders on every write, so the raw figures include that
        // parsing as well as SQLite's work.
        sqlite3_bind_int64(s, ++i, !PromptParsing::variableNames(p.promptText).isEmpty());
        text(s, ++i, QStringLiteral("synced"));
    }

    sqlite3* m_db = nullptr;
    // The statements stay null until prepare first fills them and then live as long as the
    // connection.
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_update = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_all = nullptr;
};

// ---- opening ----

void BM_Store_Open(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = copyOfLibrary(dir);
    // The store is destroyed at the end of each iteration, so the time covers closing as well as
    // opening.
    for (auto _ : state)
        LibraryStore store(LibraryStoreConfig::onDisk(file));
}
BENCHMARK(BM_Store_Open)->Unit(benchmark::kMillisecond);

void BM_Raw_Open(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = copyOfLibrary(dir);
    for (auto _ : state) {
        RawDb db(file);
        // Makes SQLite read from the database file, since sqlite3_open_v2 by itself can put that
        // off. The value is dropped.
        db.exec("PRAGMA user_version");
    }
}
BENCHMARK(BM_Raw_Open)->Unit(benchmark::kMillisecond);

// ---- listing the library ----

// The first listing of a freshly opened store reads every row into objects.
void BM_Store_AllPrompts_FirstAfterOpen(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = copyOfLibrary(dir);
    double grown = 0;
    for (auto _ : state) {
        // Opening the store is kept out of the time; only the listing is measured.
        state.PauseTiming();
        auto store = std::make_unique<LibraryStore>(LibraryStoreConfig::onDisk(file));
        const double before = heapMiB();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->allPrompts().size());
        state.PauseTiming();
        // The list returned above is already gone at this point, so the growth is what the store
        // itself still holds. Each iteration overwrites the figure, and the last one is reported.
        grown = heapMiB() - before;
        store.reset();
        state.ResumeTiming();
    }
    state.counters["heap_MiB"] = grown;
    state.SetItemsProcessed(state.iterations() * kLibrarySize);
}
BENCHMARK(BM_Store_AllPrompts_FirstAfterOpen)->Unit(benchmark::kMillisecond);

// Later listings filter and sort the objects already in memory.
void BM_Store_AllPrompts_Again(benchmark::State& state) {
    QTemporaryDir dir;
    LibraryStore store(LibraryStoreConfig::onDisk(copyOfLibrary(dir)));
    // Loads the objects before timing starts, so the first iteration doesn't pay for reading the
    // rows.
    store.allPrompts();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.allPrompts().size());
    state.SetItemsProcessed(state.iterations() * kLibrarySize);
}
BENCHMARK(BM_Store_AllPrompts_Again)->Unit(benchmark::kMillisecond);

void BM_Raw_ReadAllRows(benchmark::State& state) {
    QTemporaryDir dir;
    // Connection and prepared statement are reused across iterations, so only the very first one
    // pays for preparing the query.
    RawDb db(copyOfLibrary(dir));
    for (auto _ : state)
        benchmark::DoNotOptimize(db.readAll().size());
    state.SetItemsProcessed(state.iterations() * kLibrarySize);
}
BENCHMARK(BM_Raw_ReadAllRows)->Unit(benchmark::kMillisecond);

// ---- upserts from the service, one save each ----

void BM_Store_Upsert1000_Updates(benchmark::State& state) {
    QTemporaryDir dir;
    LibraryStore store(LibraryStoreConfig::onDisk(copyOfLibrary(dir)));
    // Brings the library into memory first, so that the timed rounds hold only the upserts.
    store.allPrompts();
    int round = 0;
    for (auto _ : state) {
        // Alternates between the two sets: round 0 writes set 0, round 1 set 1, round 2 set 0
        // again. Writing one set repeatedly would soon store content the rows already have.
        for (const Prompt& p : library().changed[round % 2])
            store.upsertFromServer(p);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kUpserts);
}
BENCHMARK(BM_Store_Upsert1000_Updates)->Unit(benchmark::kMillisecond);

void BM_Raw_Upsert1000_Updates(benchmark::State& state) {
    QTemporaryDir dir;
    RawDb db(copyOfLibrary(dir));
    int round = 0;
    for (auto _ : state) {
        // The same alternation as in the store's benchmark, so both write the same prompts in the
        // same order.
        for (const Prompt& p : library().changed[round % 2])
            db.upsert(p);
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * kUpserts);
}
BENCHMARK(BM_Raw_Upsert1000_Updates)->Unit(benchmark::kMillisecond);

void BM_Store_Upsert1000_Inserts(benchmark::State& state) {
    QTemporaryDir dir;
    LibraryStore store(LibraryStoreConfig::onDisk(copyOfLibrary(dir)));
    store.allPrompts();
    for (auto _ : state) {
        for (const Prompt& p : library().added)
            store.upsertFromServer(p);
        // The new prompts are removed off the clock, or the next round would find their ids and
        // measure updates instead of inserts.
        state.PauseTiming();
        store.transaction([&] {
            for (const Prompt& p : library().added)
                store.hardDeletePrompt(p.id);
        });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUpserts);
}
BENCHMARK(BM_Store_Upsert1000_Inserts)->Unit(benchmark::kMillisecond);

void BM_Raw_Upsert1000_Inserts(benchmark::State& state) {
    QTemporaryDir dir;
    RawDb db(copyOfLibrary(dir));
    // The library's ids end at 20,000, so this matches just the added prompts and leaves the
    // original rows alone.
    const QByteArray cleanup =
        "DELETE FROM \"CachedPrompt\" WHERE \"id\" > " + QByteArray::number(kLibrarySize);
    for (auto _ : state) {
        for (const Prompt& p : library().added)
            db.upsert(p);
        state.PauseTiming();
        db.exec(cleanup.constData());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUpserts);
}
BENCHMARK(BM_Raw_Upsert1000_Inserts)->Unit(benchmark::kMillisecond);

// ---- deletions, one save each (as the service's deletions arrive) ----

// 1,000 prompts spread over the library deleted for good one at a time; put back between rounds.
void BM_Store_Delete1000(benchmark::State& state) {
    QTemporaryDir dir;
    LibraryStore store(LibraryStoreConfig::onDisk(copyOfLibrary(dir)));
    store.allPrompts();
    // Used for its ids, which all exist in the library, and as the content to put back.
    const QList<Prompt>& deleted = library().changed[0];
    for (auto _ : state) {
        for (const Prompt& p : deleted)
            store.hardDeletePrompt(p.id);
        state.PauseTiming();
        // Restores the library to 20,000 prompts so the next round has something to delete. From
        // then on these rows carry the changed set's text, not the template's.
        store.transaction([&] {
            for (const Prompt& p : deleted)
                store.upsertFromServer(p);
        });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUpserts);
}
BENCHMARK(BM_Store_Delete1000)->Unit(benchmark::kMillisecond);

// What a QObject per row would add before any property or signal: 20,000 bare objects.
void BM_Baseline_20000BareQObjects(benchmark::State& state) {
    double grown = 0;
    for (auto _ : state) {
        const double before = heapMiB();
        std::vector<std::unique_ptr<QObject>> objects;
        objects.reserve(kLibrarySize);
        for (int i = 0; i < kLibrarySize; ++i)
            objects.push_back(std::make_unique<QObject>());
        // Taken while the objects are still alive. It includes the vector's own array of pointers,
        // 20,000 times 8 bytes or about 0.15 MiB on a 64-bit system.
        grown = heapMiB() - before;
    }
    state.counters["heap_MiB"] = grown;
}
BENCHMARK(BM_Baseline_20000BareQObjects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is a mistyped option.
    // Stopping here spares the user the wait for the library to be built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Both are built here, up front, so that no benchmark's own setup has to generate the prompts
    // or write the template.
    library();
    templateFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
