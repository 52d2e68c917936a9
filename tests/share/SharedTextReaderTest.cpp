/*
 * Runs SharedTextReader::read over the items of a ShareExtensionContext and checks which text
 * comes back, or which problem is reported when there is none. The items are scripted providers
 * with a set delay, pipes, files on disk or /dev/zero, so a test controls when bytes arrive and
 * whether the source ever ends. awaitTask drives each read while the event loop keeps firing the
 * timers that feed the pipes. A Pipe keeps its own descriptors, so it is declared before the Items
 * that read from it and outlives them. The later tests cover the size cap and strict decoding of
 * StreamItemProvider, and how the context turns command-line items into providers and ends its
 * request.
 */
#include "share-extension/SharedTextReader.h"
#include "share-extension/ShareExtensionContext.h"
#include "share-extension/StreamItemProvider.h"
#include "tests/share/ScriptedItemProvider.h"
#include "tests/support/AwaitTask.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace cadrel::app;
using cadrel::test::awaitTask;
using cadrel::test::ScriptedItemProvider;
using namespace std::chrono_literals;

namespace {

// Items owned by a context, as the host holds them.
struct Items {
    ShareExtensionContext context;

    // The returned pointer stays with the context; tests keep it only to look at counters such as
    // loads after the read.
    ScriptedItemProvider* add(ScriptedItemProvider::Script script) {
        auto* item = new ScriptedItemProvider(std::move(script));
        context.addInputItem(item);
        return item;
    }
    // The wait applies to one item at a time, so a read over several silent items can take several
    // waits.
    SharedTextReader::Result result(std::chrono::milliseconds wait = SharedTextReader::waitPerItem) {
        return awaitTask(SharedTextReader::read(context.inputItems(), wait));
    }
    // Drops the problem, so std::nullopt here does not tell why nothing was read.
    std::optional<QString> read(std::chrono::milliseconds wait = SharedTextReader::waitPerItem) {
        return result(wait).text;
    }
};

// A pipe whose read end becomes a shared item, like "… | CadrelShareExtension -".
struct Pipe {
    // -1 marks an end that is not open; closeWriter() and the destructor test for it before
    // closing.
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
    // The read end is closed here because item() only lends it to the provider.
    ~Pipe() {
        closeWriter();
        if (fds[0] >= 0)
            ::close(fds[0]);
    }
    // A short write fails the test. The pieces written here are at most 10 bytes, so they fit in
    // the pipe and the call does not block the event loop that also has to read them.
    void write(const QByteArray& bytes) {
        ASSERT_EQ(::write(fds[1], bytes.constData(), bytes.size()), bytes.size());
    }
    // Closing the only write end is what gives the reader its end of input. The exchange leaves -1
    // behind, so the destructor's second call does not close a descriptor number that has since
    // been reused.
    void closeWriter() {
        if (fds[1] >= 0)
            ::close(std::exchange(fds[1], -1));
    }
    StreamItemProvider* item() {
        return new StreamItemProvider(fds[0], StreamItemProvider::Ownership::borrowed, true);
    }
};

// A failed ASSERT leaves only this helper, and the calling test goes on. The bytes are flushed
// when the QFile goes out of scope, so the file is complete on return.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(SharedTextReader, TheFirstItemThatDeliversPlainTextWins) {
    Items items;
    auto* image = items.add({.offersPlainText = false, .delivers = "not asked"});
    auto* nothing = items.add({.delivers = std::nullopt});
    // The delay would let "second text" win if the items were asked all at once; a load count of 0
    // for the second item shows they are asked one after another.
    items.add({.delivers = "first text", .delay = 20ms});
    auto* second = items.add({.delivers = "second text"});
    EXPECT_EQ(items.read(), "first text");
    EXPECT_EQ(image->loads, 0);
    EXPECT_EQ(nothing->loads, 1);
    EXPECT_EQ(second->loads, 0);
}

TEST(SharedTextReader, NoItemsOrNoTextGiveNothing) {
    Items none;
    EXPECT_EQ(none.read(), std::nullopt);
    Items skipped;
    skipped.add({.offersPlainText = false, .delivers = "x"});
    skipped.add({.delivers = std::nullopt});
    EXPECT_EQ(skipped.read(), std::nullopt);
}

TEST(SharedTextReader, AnItemThatNeverDeliversHoldsTheReaderForItsWaitOnly) {
    Items items;
    items.add({.neverDelivers = true});
    // Asked at about 150 ms and given up at about 300 ms, this item would deliver only at about
    // 550 ms.
    items.add({.delivers = "late", .delay = 400ms}); // arrives after its wait: no longer read
    items.add({.delivers = "next"});
    // The event loop keeps turning during the waits.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(items.read(150ms), "next");
    EXPECT_GE(clock.elapsed(), 250); // two waits of 150 ms (coarse timers may end a little early)
    // Some 300 ms of waiting leaves room for about 30 ticks; the low bound allows for a busy
    // machine and still fails if the waits block the loop.
    EXPECT_GT(ticks, 5);
}

TEST(SharedTextReader, StandardInputIsReadToItsEnd) {
    Pipe pipe;
    Items items;
    items.context.addInputItem(pipe.item());
    // The writer sends in pieces and closes only later, as a slow producer would.
    QTimer::singleShot(10ms, [&] { pipe.write("hel"); });
    // The lambdas hold the pipe by reference. The read can end only after this one has closed the
    // writer, so both have run before the pipe goes.
    QTimer::singleShot(30ms, [&] {
        pipe.write("lo \xc3\xa9\n");
        pipe.closeWriter();
    });
    EXPECT_EQ(items.read(), QString::fromUtf8("hello é\n"));
}

// A large file on a busy disk or a steady producer takes longer than one wait: the wait counts
// from the last piece that arrived, so the text is read whole instead of reported missing.
TEST(SharedTextReader, AStreamStillDeliveringIsReadPastTheWait) {
    Pipe pipe;
    Items items;
    items.context.addInputItem(pipe.item());
    // Present so that a reader that gave up on the slow stream would return this text instead.
    items.add({.delivers = "the next item"});
    int pieces = 0;
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        pipe.write("piece ");
        if (++pieces == 60) {
            writer.stop();
            pipe.closeWriter();
        }
    });
    writer.start(25ms); // about 1.5 s in all, three times the wait
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> text = items.read(500ms);
    EXPECT_EQ(text, QString("piece ").repeated(60));
    // The 60th piece is due at 1500 ms; the bound is one interval lower, 1475 ms, which is still
    // far beyond a single wait of 500 ms.
    EXPECT_GE(clock.elapsed(), 59 * 25);
}

TEST(SharedTextReader, AStreamThatStaysOpenOrIsNotTextGivesWayToTheNextItem) {
    Pipe silent;
    Pipe binary;
    // The length is given because the data ends in a zero byte, which would otherwise be taken as
    // the terminator. 0x89 cannot start a UTF-8 character, so this item ends at once but decodes
    // to nothing, while the silent one has to run out its wait.
    binary.write(QByteArray("\x89PNG\r\n\x1a\n\xff\x00", 10));
    binary.closeWriter();
    Items items;
    items.context.addInputItem(silent.item());
    items.context.addInputItem(binary.item());
    items.add({.delivers = "fallback"});
    EXPECT_EQ(items.read(100ms), "fallback");
}

namespace {

// An endless source on standard input, like "CadrelShareExtension - < /dev/zero".
StreamItemProvider* endlessInput() {
    // Nothing else keeps this descriptor, so the provider owns it and closes it. Zero bytes are
    // valid UTF-8, so the source is refused for its size and not for its content.
    return new StreamItemProvider(::open("/dev/zero", O_RDONLY | O_CLOEXEC),
                                  StreamItemProvider::Ownership::owned, true);
}

} // namespace

// Nothing to save always comes with the reason, the weightiest one any item gave.
TEST(SharedTextReader, NothingToSaveSaysWhy) {
    QTemporaryDir dir;
    writeFile(dir.filePath("empty.txt"), "");
    // 0xe9 opens a three-byte UTF-8 sequence, and nothing follows it.
    writeFile(dir.filePath("latin1.txt"), "caf\xe9");
    // Two of a character's three bytes after 3 MiB of valid text: the error shows only once the
    // input has ended.
    writeFile(dir.filePath("cut.txt"), QByteArray(3 * 1024 * 1024, 'a') + "\xe2\x9c");
    writeFile(dir.filePath("photo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    using Kind = ShareCommandLine::Item::Kind;
    struct Case {
        const char* name;
        QList<ShareCommandLine::Item> items;
        // Adds endlessInput() after the listed items, since it is a provider made from a
        // descriptor and not a command-line item.
        bool thenEndlessInput;
        QString problem;
    };
    const QList<Case> cases{
        {"nothing given", {}, false, SharedTextReader::noTextMessage},
        {"an empty file", {{Kind::file, dir.filePath("empty.txt")}}, false, SharedTextReader::noTextMessage},
        {"an empty text", {{Kind::text, ""}}, false, SharedTextReader::noTextMessage},
        {"invalid UTF-8",
         {{Kind::file, dir.filePath("latin1.txt")}},
         false,
         SharedTextReader::notTextMessage},
        {"a character cut off at the end of a long file",
         {{Kind::file, dir.filePath("cut.txt")}},
         false,
         SharedTextReader::notTextMessage},
        {"an image", {{Kind::file, dir.filePath("photo.png")}}, false, SharedTextReader::notTextMessage},
        {"an endless source", {}, true, SharedTextReader::tooLargeMessage},
        {"too large outweighs not text",
         {{Kind::file, dir.filePath("photo.png")}},
         true,
         SharedTextReader::tooLargeMessage},
    };
    for (const Case& c : cases) {
        // A new context for each case keeps the items and refusals of one case out of the next.
        ShareExtensionContext context;
        context.loadInputItems(c.items);
        if (c.thenEndlessInput)
            context.addInputItem(endlessInput());
        // A generous wait: reading 64 MB on a busy machine may take longer than the program waits.
        const SharedTextReader::Result result = awaitTask(SharedTextReader::read(context.inputItems(), 60s));
        // Accepts both no text and an empty text; what each case pins down is the problem.
        EXPECT_TRUE(result.text.value_or(QString()).isEmpty()) << c.name;
        EXPECT_EQ(result.problem, c.problem) << c.name;
    }
}

// Up to the cap the text is taken whole; past it reading stops and the next item is asked.
TEST(StreamItemProvider, ReadsAtMostTheCap) {
    QTemporaryDir dir;
    // Exactly maxBytes, so the cap itself still counts as allowed.
    writeFile(dir.filePath("at-cap.txt"), QByteArray(StreamItemProvider::maxBytes, 'a'));
    ShareExtensionContext context;
    context.loadInputItems({{ShareCommandLine::Item::Kind::file, dir.filePath("at-cap.txt")}});
    const SharedTextReader::Result whole = awaitTask(SharedTextReader::read(context.inputItems(), 60s));
    ASSERT_TRUE(whole.text);
    // Each 'a' is one byte and one QChar, so the length in characters equals the length in bytes.
    EXPECT_EQ(whole.text->size(), StreamItemProvider::maxBytes);
    EXPECT_EQ(whole.problem, std::nullopt);

    ShareExtensionContext endless;
    endless.addInputItem(endlessInput());
    // Loading appends to the items already there, so the endless source stays first and is asked
    // before "next".
    endless.loadInputItems({{ShareCommandLine::Item::Kind::text, "next"}});
    EXPECT_EQ(awaitTask(SharedTextReader::read(endless.inputItems(), 60s)).text, "next");
    // The read succeeded with the next item's text, so the reason for the first refusal is looked
    // up on the provider itself.
    EXPECT_EQ(endless.inputItems().first()->refusal(), ShareItemProvider::Refusal::tooLarge);
}

// A large file arrives in several reads: characters that straddle two reads come out whole.
TEST(StreamItemProvider, CharactersAcrossReadsArriveWhole) {
    QTemporaryDir dir;
    QByteArray content;
    // Each character is placed so that it starts `shift` bytes before a multiple of 1 MiB. For the
    // two-byte one, shift 0 starts it at 1 MiB exactly, leaving 1 MiB + 2 bytes; shift 1 then adds
    // 1 MiB - 3 fillers, so it starts at 2 MiB - 1 and the boundary falls between its two bytes.
    // The three characters give 2 + 3 + 4 = 9 placements.
    for (const QByteArray& character :
         {QByteArray("\xc3\xa9"), QByteArray("\xe2\x9c\x93"), QByteArray("\xf0\x9f\x98\x80")})
        for (int shift = 0; shift < character.size(); ++shift)
            content += QByteArray(1024 * 1024 - (content.size() % (1024 * 1024)) - shift, 'a') + character;
    writeFile(dir.filePath("long.txt"), content);
    ShareExtensionContext context;
    context.loadInputItems({{ShareCommandLine::Item::Kind::file, dir.filePath("long.txt")}});
    const SharedTextReader::Result result = awaitTask(SharedTextReader::read(context.inputItems(), 60s));
    ASSERT_TRUE(result.text);
    EXPECT_EQ(*result.text, QString::fromUtf8(content));
}

// Malformed input gives std::nullopt for the whole text, with no replacement characters, while
// empty input is a valid empty text. Line ends pass through unchanged.
TEST(StreamItemProvider, TextIsStrictUtf8) {
    EXPECT_EQ(StreamItemProvider::decode(""), "");
    EXPECT_EQ(StreamItemProvider::decode("plain\r\ntext"), "plain\r\ntext");
    EXPECT_EQ(StreamItemProvider::decode("\xe2\x9c\x93"), QString::fromUtf8("\u2713"));
    EXPECT_EQ(StreamItemProvider::decode("bad \xff byte"), std::nullopt);
    EXPECT_EQ(StreamItemProvider::decode("cut \xe2\x9c"), std::nullopt);
}

TEST(ShareExtensionContext, CommandLineItemsBecomeItemsInOrder) {
    QTemporaryDir dir;
    writeFile(dir.filePath("notes.txt"), "from a file");
    writeFile(dir.filePath("photo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    ShareExtensionContext context;
    using Kind = ShareCommandLine::Item::Kind;
    context.loadInputItems({{Kind::file, dir.filePath("missing.txt")},
                            {Kind::file, dir.filePath("photo.png")},
                            {Kind::file, dir.filePath("notes.txt")},
                            {Kind::text, "from the command line"}});
    // Four entries give three items: the missing file leaves only a warning, while the image keeps
    // its place but offers no plain text, so the reader passes over it.
    ASSERT_EQ(context.inputItems().size(), 3);
    EXPECT_FALSE(context.inputItems().at(0)->hasPlainText());
    EXPECT_TRUE(context.inputItems().at(1)->hasPlainText());
    EXPECT_EQ(context.warnings(), QStringList({dir.filePath("missing.txt") + ": No such file or directory",
                                               dir.filePath("photo.png") + ": not a text file"}));
    EXPECT_EQ(awaitTask(SharedTextReader::read(context.inputItems())).text, "from a file");
}

// The first call decides how the request ends: after the cancel, neither the completion nor the
// second cancel emits a signal.
TEST(ShareExtensionContext, TheRequestEndsOnce) {
    ShareExtensionContext context;
    QSignalSpy completed(&context, &ShareExtensionContext::requestCompleted);
    QSignalSpy cancelled(&context, &ShareExtensionContext::requestCancelled);
    context.cancelRequest(ShareExtensionContext::cancelledCode);
    context.completeRequest();
    context.cancelRequest(ShareExtensionContext::cancelledCode);
    EXPECT_TRUE(context.isFinished());
    EXPECT_EQ(completed.size(), 0);
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_EQ(cancelled.at(0).at(0).toInt(), 1);
}
