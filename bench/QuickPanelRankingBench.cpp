// The Quick Panel's ranking over 20,000 prompts (1-4 KB bodies from a word list, 0-5 tags,
// seeded): one keystroke is parse + rank + sections over the whole library. Targets: median under
// 16 ms, and at least 10x faster than `fzf --exact --filter` over the same texts in the same run.
// Run: ./build/bench/bench_QuickPanelRankingBench
#include "app/quickpanel/QuickPanelRanker.h"
#include "core/store/CachedPrompt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace cadrel;

// Sets the size of the one library both benchmarks search. The random seed is a separate literal,
// so a smaller count yields the same leading prompts by id, before they are sorted.
constexpr int kPrompts = 20000;

// Splits the literal on the first call and keeps the list for the rest of the run. Each fragment
// but the last ends in a space, because adjacent literals are joined as they stand: without it the
// last word of one row and the first of the next would merge. The final fragment has none, so the
// split leaves no empty word at the end.
const QStringList& wordList() {
    static const QStringList words =
        QStringLiteral(
            "able about above accept account across action active actually address admit adult affect after "
            "again against agency agent agree ahead allow almost alone along already also although always "
            "among amount analysis animal answer anyone appear apply approach area argue around arrive "
            "article artist assume attack attention audience author available avoid away baby back balance "
            "bank base beat beautiful because become before begin behavior behind believe benefit best "
            "better between beyond bill billion black blood blue board body book born both break bring "
            "brother budget build building business call camera campaign cancer candidate capital card care "
            "career carry case catch cause cell center central century certain chair challenge chance change "
            "character charge check child choice choose church citizen city civil claim class clear close "
            "coach cold collection college color come commercial common community company compare computer "
            "concern condition conference consider consumer contain continue control cost could country "
            "couple course court cover create crime cultural culture current customer dark data daughter "
            "dead deal death debate decade decide decision deep defense degree democrat describe design "
            "despite detail determine develop device difference different difficult dinner direction "
            "director discover discuss disease doctor door down draw dream drive drop drug during early east "
            "easy economic economy edge education effect effort eight either election else employee energy "
            "enjoy enough enter entire environment especially establish even evening event ever every "
            "evidence exactly example executive exist expect experience expert explain face fact factor fail "
            "fall family fast father fear federal feel field fight figure fill film final finally financial "
            "find fine finger finish fire firm first fish five floor focus follow food foot force foreign "
            "forget form former forward four free friend front full fund future game garden general "
            "generation girl give glass goal good government great green ground group grow growth guess gun "
            "hair half hand hang happen happy hard have head health hear heart heat heavy help here herself "
            "high himself history hold home hope hospital hotel hour house however huge human hundred "
            "husband idea identify image imagine impact important improve include including increase indeed "
            "indicate individual industry information inside instead institution interest interview into "
            "investment issue item itself join just keep kitchen know knowledge land language large last "
            "late later laugh lawyer lead leader learn least leave left legal less letter level life light "
            "like likely line list listen little live local long look lose loss love machine magazine main "
            "maintain major majority make manage management manager many market marriage material matter "
            "maybe mean measure media medical meet meeting member memory mention message method middle might "
            "military million mind minute miss mission model modern moment money month more morning most "
            "mother mouth move movement movie much music must myself name nation national natural nature "
            "near nearly necessary need network never news newspaper next nice night none north note nothing "
            "notice number occur offer office officer official often once only onto open operation "
            "opportunity option order organization other others outside owner page pain painting paper "
            "parent part participant particular partner party pass past patient pattern peace people "
            "perform perhaps period person personal phone physical pick picture piece place plan plant play "
            "player point police policy political politics poor popular population position positive "
            "possible power practice prepare present president pressure pretty prevent price private "
            "probably problem process produce product production professional professor program project "
            "property protect prove provide public pull purpose push quality question quickly quite race "
            "radio raise range rate rather reach read ready real reality realize really reason receive "
            "recent recently recognize record reduce reflect region relate relationship religious remain "
            "remember remove report represent require research resource respond response rest result return "
            "reveal rich right rise risk road rock role room rule safe same save scene school science score "
            "season seat second section security seek seem sell send senior sense series serious serve "
            "service seven several shake share shoot short shot should shoulder show side sign significant "
            "similar simple simply since sing single sister site situation size skill skin small smile "
            "social society soldier some somebody someone something sometimes song soon sort sound source "
            "south southern space speak special specific speech spend sport spring staff stage stand "
            "standard star start state statement station stay step still stock stop store story strategy "
            "street strong structure student study stuff style subject success successful such suddenly "
            "suffer suggest summer support sure surface system table take talk task teach teacher team "
            "technology television tell tend term test than thank that their them themselves theory there "
            "these they thing think third this those though thought thousand threat three through "
            "throughout throw thus time today together tonight total tough toward town trade traditional "
            "training travel treat treatment tree trial trip trouble true truth turn type under understand "
            "unit until upon usually value various very victim view violence visit voice vote wait walk "
            "wall want watch water weapon wear week weight well west western what whatever when where "
            "whether which while white whole whom whose wide wife will wind window wish with within without "
            "woman wonder word work worker world worry would write writer wrong yard yeah year young "
            "yourself")
            .split(' ');
    return words;
}

// Drawn by index, so adding, removing or reordering entries changes which tags the seeded
// generator gives each prompt.
const QStringList kTags{"ai",        "work", "writing", "code",   "email",   "ideas",  "research",
                        "marketing", "ML",   "daily",   "design", "product", "travel", "health"};

// Appends whole words until the text reaches the wanted length, so the result can run past it by
// part of a word: asked for 12, "about above" (11) is still short and gets another separator and
// word. The length is counted in UTF-16 units, which equals UTF-8 bytes here because the words are
// ASCII. About one separator in twelve is a full stop and a line break, which gives bodies several
// lines.
QString sentence(QRandomGenerator& rng, int bytes) {
    QString text;
    const QStringList& words = wordList();
    while (text.size() < bytes) {
        if (!text.isEmpty())
            text += rng.bounded(12) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
        text += words.at(rng.bounded(int(words.size())));
    }
    return text;
}

// The same prompts in the forms the two sides need: the cached prompts, the folded input handed to
// the ranker, and the path of the text file fzf reads. All three are filled together, in one
// order.
struct Library {
    QList<core::CachedPromptPtr> prompts;
    app::QuickPanelRanker::Library input;
    QString fzfInputPath;
};

// Built once, on the first call, and shared by both benchmarks, which call it before their timed
// loops so that generating, folding and writing the file are not measured.
Library& library() {
    static Library lib = [] {
        Library l;
        // The fixed seed makes each run draw the same texts, tags and flags. Every draw comes from
        // this one generator, so adding, removing or moving a draw below changes everything
        // generated after it.
        QRandomGenerator rng(20'000);
        // Dates are offsets of 0 to just under 400 days from this moment, so none lies in the
        // future, and ages relative to now stay alike from run to run although the absolute dates
        // move.
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-400);
        for (int i = 0; i < kPrompts; ++i) {
            core::CachedPrompt::Attributes a;
            a.id = i + 1;
            a.title = sentence(rng, 12 + rng.bounded(30));
            if (rng.bounded(2))
                a.promptDescription = sentence(rng, 40 + rng.bounded(80));
            // Asks for 1024 to 4095 characters.
            a.promptText = sentence(rng, 1024 + rng.bounded(3 * 1024));
            a.localModifiedAt = base.addSecs(qint64(rng.bounded(400 * 86400)));
            // About a third of the prompts get a last use. It is drawn independently of the
            // modification date and may fall before or after it.
            if (rng.bounded(3) == 0)
                a.lastUsedAt = base.addSecs(qint64(rng.bounded(400 * 86400)));
            a.copyCount = rng.bounded(20);
            a.favorite = rng.bounded(10) == 0;
            a.pinned = rng.bounded(20) == 0;
            auto prompt = std::make_shared<core::CachedPrompt>(std::move(a));
            QStringList tags;
            // Draws 0 to 5 tags with replacement, so the same tag can come up twice for one
            // prompt.
            for (int t = rng.bounded(6); t > 0; --t)
                tags << kTags.at(rng.bounded(int(kTags.size())));
            prompt->setTags(tags);
            l.prompts.append(prompt);
        }
        // Newest change first; equal dates keep id order. This has to come before the loops below,
        // which give the ranker's input and the fzf lines the same order.
        std::stable_sort(l.prompts.begin(), l.prompts.end(), [](const auto& a, const auto& b) {
            return a->localModifiedAt() > b->localModifiedAt();
        });
        // The texts the application's library index folds once per stored change.
        app::PromptSearchIndex index;
        // Folding happens here, once per prompt, so the keystroke timings cover searching folded
        // texts and not producing them.
        for (const auto& prompt : l.prompts)
            l.input.prompts.push_back(app::QuickPanelFoldedPrompt::from(*prompt, index.entry(*prompt)));
        l.input.tags = app::QuickPanelRanker::distinctTags(l.prompts);
        // Taken once because the library does not change after this: every ranking call in both
        // benchmarks passes the same generation.
        l.input.generation = app::QuickPanelRanker::nextGeneration();

        // fzf reads one line per prompt: the same title, description, body and tags.
        l.fzfInputPath = QDir::tempPath() + "/cadrel-quickpanel-bench-fzf.txt";
        // Truncating drops the lines of an earlier run at the same path. The file is closed, and
        // its buffer flushed, when this lambda returns, which is before any fzf process is started
        // on it.
        QFile file(l.fzfInputPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (const auto& prompt : l.prompts) {
                QString line = prompt->title() + ' ' + prompt->promptDescription().value_or(QString()) + ' ' +
                               prompt->promptText() + ' ' + prompt->tags().join(' ');
                // fzf treats each line as a separate item, and the generated texts contain line
                // breaks. Left in, they would turn one prompt into several candidates. The
                // terminating line break is added only after this replacement.
                line.replace('\n', ' ');
                file.write(line.toUtf8() + '\n');
            }
        }
        return l;
    }();
    return lib;
}

// Typing three phrases a letter at a time, as a user would.
QStringList keystrokes() {
    // Gives 52 queries: 13, 14 and 25 prefixes of the three phrases. They run from a single letter
    // that matches widely to text found in no prompt, since the word list has "note" but neither
    // "notes" nor "quarterly".
    QStringList typed;
    for (const QString& phrase : {QStringLiteral("meeting notes"), QStringLiteral("#design budget"),
                                  QStringLiteral("quarterly customer report")}) {
        // Starts at one character, so the empty query is not among those measured.
        for (qsizetype n = 1; n <= phrase.size(); ++n)
            typed << phrase.left(n);
    }
    return typed;
}

// Takes a copy because it sorts. With an even count it returns the upper of the two middle values,
// not their mean: 1, 2, 3, 4 gives index 2, which is 3. An empty list gives 0.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Uses the steady clock, so adjusting the system time cannot distort an interval, and keeps
// fractions of a millisecond.
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Built once at start-up, so making the set is not part of a keystroke's time.
const QSet<app::QuickPanelSearch::ActionID> kActions = app::QuickPanelSearch::allActionSet();

// One iteration is one keystroke, so the reported time is a mean over the typed prefixes; the
// medians come from the comparison below. The ranker lives across iterations, as it would while
// someone types, and the time passed to it is fixed so that every iteration ranks against the same
// moment.
void BM_QuickPanelKeystroke(benchmark::State& state) {
    Library& lib = library();
    const QStringList typed = keystrokes();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qsizetype next = 0;
    app::QuickPanelRanker ranker;
    for (auto _ : state) {
        auto sections = ranker.sections(typed[next], lib.input, kActions, 8, now);
        // Keeps the optimizer from discarding a result nothing else reads.
        benchmark::DoNotOptimize(sections);
        // Wraps from the last prefix to the first, so any number of iterations the library picks
        // is served.
        next = (next + 1) % typed.size();
    }
}
BENCHMARK(BM_QuickPanelKeystroke)->Unit(benchmark::kMillisecond);

// Both sides over the same keystrokes in one run; the ratio is what the target is about.
void BM_QuickPanelVersusFzf(benchmark::State& state) {
    // Must come before fzf is started, since this call also writes the file fzf reads.
    Library& lib = library();
    const QString fzf = QStandardPaths::findExecutable("fzf");
    // Returns before the timed loop, so without fzf this benchmark reports an error while the
    // other one still gives its figures.
    if (fzf.isEmpty()) {
        state.SkipWithError("fzf is not installed (scripts/install-deps installs it)");
        return;
    }
    const QStringList typed = keystrokes();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::vector<double> ours;
    std::vector<double> theirs;
    app::QuickPanelRanker ranker;
    for (auto _ : state) {
        // The two sides alternate query by query, so a change in the machine's load during the run
        // tends to touch both.
        for (const QString& query : typed) {
            auto start = std::chrono::steady_clock::now();
            auto sections = ranker.sections(query, lib.input, kActions, 8, now);
            benchmark::DoNotOptimize(sections);
            ours.push_back(msSince(start));

            QProcess process;
            process.setStandardInputFile(lib.fzfInputPath);
            process.setStandardOutputFile(QProcess::nullDevice());
            // The clock restarts after the process object and its redirections are set up. The fzf
            // figure therefore covers launching it, reading the file, filtering and exiting, with
            // its output discarded.
            start = std::chrono::steady_clock::now();
            // The query goes in as one list element with no shell between, so the space and the #
            // in "#design budget" reach fzf unchanged.
            process.start(fzf, {"--exact", "--filter", query});
            // Starting a process does not wait for it; this blocks until fzf exits, for at most 60
            // seconds.
            process.waitForFinished(60000);
            theirs.push_back(msSince(start));
        }
    }
    const double oursMedian = medianOf(ours);
    const double fzfMedian = medianOf(theirs);
    state.counters["ours_median_ms"] = oursMedian;
    // Dereferencing is valid because the single iteration always adds one sample per typed prefix,
    // so the list is not empty.
    state.counters["ours_max_ms"] = *std::max_element(ours.begin(), ours.end());
    state.counters["fzf_median_ms"] = fzfMedian;
    // How many times faster the ranker is: medians of 5 ms and 60 ms give 12, which meets the
    // tenfold target. A zero median reports 0 instead of dividing by it.
    state.counters["speedup"] = oursMedian > 0 ? fzfMedian / oursMedian : 0;
}
// One iteration already gives 52 samples for each side. The benchmark's own time lumps both sides
// together, so the counters are the figures to read.
BENCHMARK(BM_QuickPanelVersusFzf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// The application object is created before the benchmarks and outlives them, as Qt expects for
// QProcess. No event loop is run, because the blocking wait on the process does not need one.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
