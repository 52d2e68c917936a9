/*
 * Drives OpenRouterClient against a fake server that answers with scripted statuses, chunks and
 * delays. A test queues an answer, starts a stream and lets a StreamCollector record texts, images
 * and the end or failure while the event loop runs. The tests cover event parsing, error messages,
 * image answers, aborting and how much of a fast answer may pile up when the reader is slow. Key
 * checks await a task instead of a stream, and the unit tests at the end call the name check,
 * base64 decoder, address rules and line reader without a server.
 */
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterAddress.h"
#include "core/openrouter/OpenRouterResponses.h"
#include "core/openrouter/OpenRouterStream.h"
#include "core/openrouter/SseLineReader.h"
#include "core/openrouter/StrictBase64.h"
#include "tests/openrouter/StreamCollector.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeOpenRouter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <gtest/gtest.h>

using namespace cadrel;
using cadrel::test::FakeOpenRouter;
using cadrel::test::StreamCollector;
using namespace std::chrono_literals;

namespace {

// Image tests send these bytes as base64 and compare the decoded image with them.
const QByteArray pngBytes = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

class OpenRouterClientTest : public ::testing::Test {
protected:
    // fake and network come before client because it is built from both, and members are
    // initialised in this order.
    FakeOpenRouter fake;
    QNetworkAccessManager network;
    core::OpenRouterClient client{network, fake.root()};

    // Asks for temperature 0.5 and at most 300 tokens. The false flag selects a streamed text
    // answer.
    core::OpenRouterStream* textStream(const QString& key = "sk-or-v1-test") {
        return client.stream(key, "openai/gpt-4o-mini", "Hello", 0.5, 300, false, &network);
    }
    // The true flag selects the image path: the request turns streaming off and asks for
    // modalities, and the answer comes as one JSON body instead of event lines.
    core::OpenRouterStream* imageStream() {
        return client.stream("sk-or-v1-test", "black-forest-labs/flux", "A cat", std::nullopt, std::nullopt,
                             true, &network);
    }
    // Waits for the end and returns the failure text. If there was none it returns a marker, so a
    // comparison with an expected message fails readably.
    QString runToFailure(core::OpenRouterStream* stream) {
        StreamCollector events(stream);
        EXPECT_TRUE(events.waitForEnd());
        EXPECT_FALSE(events.finished);
        return events.failure.value_or("<no failure>");
    }
};

TEST_F(OpenRouterClientTest, DeltasSplitAcrossReadsAndLinesArriveInOrder) {
    const QByteArray first = FakeOpenRouter::deltaEvent("Héllo");
    const QByteArray second = FakeOpenRouter::deltaEvent(", wörld");
    // Cut inside the JSON, inside a two-byte character and between "\r" and "\n".
    const QByteArray all =
        ": keep-alive\r\n" + first + "event: x\r\n" + second.left(second.size() - 2) + "\r";
    // The letter ö is the bytes C3 B6, so adding 1 puts the cut between them: the second chunk
    // ends in C3 and the third starts with B6. Decoding each read on its own would damage the
    // letter.
    const qsizetype cut = all.indexOf("\xc3\xb6") + 1;
    // The pauses make it likely that the chunks arrive as separate reads. The comment line and the
    // event line must give no text.
    fake.queueChat(200, {all.left(20), all.mid(20, cut - 20), all.mid(cut), "\ndata: [DONE]\n\n"}, 30ms);

    StreamCollector events(textStream());
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_TRUE(events.finished);
    EXPECT_EQ(events.texts, QStringList({"Héllo", ", wörld"}));
}

TEST_F(OpenRouterClientTest, DataLinesAreReadByTheExactRules) {
    const QByteArray emptyContent = FakeOpenRouter::deltaEvent("");
    // A line starting with "data:" and no space after it is ignored, so "no space" is not
    // reported. Blanks around a line are trimmed before it is examined. Deltas without content,
    // empty choices and text that is not JSON are skipped without failing the stream. Nothing
    // after the end marker is reported.
    fake.queueChat(200, {"data:{\"choices\":[{\"delta\":{\"content\":\"no space\"}}]}\n",
                         "  \t" + FakeOpenRouter::deltaEvent("trimmed").trimmed() + " \t\n",
                         "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n",
                         "data: {\"choices\":[]}\ndata: not json\n", emptyContent, "data:  [DONE]\n",
                         "data: [DONE]\n", FakeOpenRouter::deltaEvent("after the end")});

    StreamCollector events(textStream());
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_TRUE(events.finished);
    EXPECT_EQ(events.texts, QStringList({"trimmed"})) << "an empty piece is not reported";
}

TEST_F(OpenRouterClientTest, ABodyThatEndsWithoutDoneEndsNormally) {
    // The last chunk has neither a line end nor [DONE], so "tail" comes out only if the unfinished
    // line is handled when the body ends.
    fake.queueChat(
        200, {FakeOpenRouter::deltaEvent("one"), "data: {\"choices\":[{\"delta\":{\"content\":\"tail\"}}]}"});
    StreamCollector events(textStream());
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_TRUE(events.finished);
    EXPECT_EQ(events.texts, QStringList({"one", "tail"}));
}

TEST_F(OpenRouterClientTest, RequestCarriesKeyAttributionAndOnlyTheGivenParameters) {
    fake.queueChat(200, {"data: [DONE]\n"});
    // The key has blanks and a line feed around it, which must be gone before it goes into a
    // header.
    StreamCollector events(
        client.stream("  sk-or-v1-abc \n", "openai/gpt-4o-mini", "Hi", std::nullopt, 2048, false, &network));
    ASSERT_TRUE(events.waitForEnd());
    ASSERT_EQ(fake.requests().size(), 1);
    const test::FakeRequest request = fake.requests().first();
    EXPECT_EQ(request.path, "/api/v1/chat/completions");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-or-v1-abc");
    EXPECT_EQ(request.header("X-Title"), "Cadrel");
    EXPECT_FALSE(request.header("HTTP-Referer").isEmpty());
    const QJsonObject body = request.json().toObject();
    EXPECT_EQ(body.value("model").toString(), "openai/gpt-4o-mini");
    // QJsonObject keeps its keys sorted, so content comes before role here whatever order the
    // client used.
    EXPECT_EQ(QJsonDocument(body.value("messages").toArray()).toJson(QJsonDocument::Compact),
              R"([{"content":"Hi","role":"user"}])");
    EXPECT_TRUE(body.value("stream").toBool());
    // temperature was given as nullopt and must be left out of the body; a null member would fail
    // this check.
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_EQ(body.value("max_tokens").toInteger(), 2048);
    EXPECT_FALSE(body.contains("modalities"));
    EXPECT_TRUE(body.value("provider").toObject().value("require_parameters").toBool());
}

TEST_F(OpenRouterClientTest, BlankKeyFailsWithoutARequest) {
    // The key has nothing left after trimming. The failure comes through the stream, so a caller
    // handles it like one sent by the server.
    EXPECT_EQ(runToFailure(textStream(" \n\t")), "Add your OpenRouter API key in Settings → AI.");
    EXPECT_EQ(fake.requests().size(), 0);
}

TEST_F(OpenRouterClientTest, RefusedRequestsShowTheirDetail) {
    // The page is 6 + 400 + 7 = 413 characters long, so the limit of 300 on the detail cuts it
    // short.
    const QByteArray html = "<html>" + QByteArray(400, 'x') + "</html>";
    // The message inside metadata.raw wins over the outer one, whether raw is an object or a
    // string that holds JSON, and a provider name is put before it. Other cases take
    // error.message, a plain error string or a top-level message. A body that is not JSON is shown
    // as text, and one that is not valid UTF-8 becomes "no error body".
    const struct {
        int status;
        QByteArray body;
        QString message;
    } cases[] = {
        {401, R"({"error":{"message":"No auth credentials found","code":401}})",
         "OpenRouter (401) — No auth credentials found"},
        {400,
         R"({"error":{"message":"Provider returned error","metadata":{"provider_name":"OpenAI","raw":"{\"error\":{\"message\":\"Bad model\"}}"}}})",
         "OpenRouter (400) — OpenAI: Bad model"},
        {429, R"({"error":{"message":"outer","metadata":{"raw":{"message":"inner"}}}})",
         "OpenRouter (429) — inner"},
        {402, R"({"message":"top level"})", "OpenRouter (402) — top level"},
        {403, R"({"error":"plain error"})", "OpenRouter (403) — plain error"},
        {500, "", "OpenRouter (500) — "},
        {502, html, "OpenRouter (502) — " + QString::fromLatin1(html.left(300))},
        {503, "\xff\xfe", "OpenRouter (503) — no error body"},
    };
    for (const auto& c : cases) {
        fake.queueChat(c.status, c.body.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{c.body});
        EXPECT_EQ(runToFailure(textStream()), c.message) << c.status;
    }
}

TEST_F(OpenRouterClientTest, ALongStreamedErrorBodyIsReadOnlyToItsLimit) {
    // Far more than the client reads; the fake notices the client leaving.
    QList<QByteArray> chunks;
    // 64 chunks of 4096 bytes make 256 KiB, of which 300 characters reach the message.
    for (int i = 0; i < 64; ++i)
        chunks.append(QByteArray(4096, 'e'));
    fake.queueChat(500, chunks, 5ms);
    EXPECT_EQ(runToFailure(textStream()), "OpenRouter (500) — " + QString(300, u'e'));
}

TEST_F(OpenRouterClientTest, ImageAnswerGivesTextThenDecodedImages) {
    // The answer has three images: a data URL that decodes, one with broken base64, and a bare
    // data member with its own mime_type. The broken one is skipped without failing the answer, so
    // two arrive.
    const QByteArray answer = R"({"choices":[{"message":{"content":"Here","images":[
        {"image_url":{"url":"data:image/png;base64,)" +
                              pngBytes.toBase64() + R"("}},
        {"image_url":{"url":"data:image/png;base64,not*base64"}},
        {"data":")" + pngBytes.toBase64() +
                              R"(","mime_type":"image/webp"}]}}]})";
    fake.queueChat(200, {answer});
    StreamCollector events(imageStream());
    ASSERT_TRUE(events.waitForEnd());
    EXPECT_TRUE(events.finished);
    EXPECT_EQ(events.texts, QStringList({"Here"}));
    ASSERT_EQ(events.images.size(), 2);
    EXPECT_EQ(events.images[0].mimeType, "image/png");
    EXPECT_EQ(events.images[0].data, pngBytes);
    // The type comes from mime_type and is not detected from the content, which is the same as in
    // the first image.
    EXPECT_EQ(events.images[1].mimeType, "image/webp");
    // Both images hold equal bytes, so an id derived from the content alone would not be unique.
    EXPECT_NE(events.images[0].id, events.images[1].id);

    const QJsonObject body = fake.requests().first().json().toObject();
    // The default of true makes a missing member fail, so the request has to say false outright.
    EXPECT_FALSE(body.value("stream").toBool(true));
    EXPECT_EQ(QJsonDocument(body.value("modalities").toArray()).toJson(QJsonDocument::Compact),
              R"(["text","image"])");
}

TEST_F(OpenRouterClientTest, ImageAnswersThatCannotBeUsed) {
    // In the first case an image entry exists but does not decode: the stream gives neither an
    // image nor a failure. With no image entry at all it does fail, and a finish_reason of
    // content_filter is named in the message while stop gives the general one.
    const struct {
        int status;
        QByteArray body;
        std::optional<QString> failure;
    } cases[] = {
        {200, R"({"choices":[{"message":{"images":[{"image_url":{"url":"data:image/png;base64,@@@"}}]}}]})",
         std::nullopt},
        {200, R"({"choices":[{"finish_reason":"content_filter","message":{}}]})",
         "OpenRouter declined the image request (content_filter)."},
        {200, R"({"choices":[{"finish_reason":"stop","message":{"content":"sorry"}}]})",
         "OpenRouter returned no image data."},
        {200, R"({"choices":[]})", "OpenRouter returned an unexpected response shape"},
        {200, "not json", "OpenRouter returned an unexpected response shape"},
        {400, R"({"error":{"message":"bad"}})", "OpenRouter (400) — bad"},
    };
    for (const auto& c : cases) {
        fake.queueChat(c.status, {c.body});
        StreamCollector events(imageStream());
        ASSERT_TRUE(events.waitForEnd());
        EXPECT_EQ(events.failure, c.failure) << c.body.toStdString();
        EXPECT_TRUE(events.images.isEmpty());
    }
}

TEST_F(OpenRouterClientTest, AbortCancelsTheRequestAndSilencesTheStream) {
    QList<QByteArray> chunks;
    // 50 chunks at 100 ms apart take about five seconds, so the abort falls in the middle of the
    // answer.
    for (int i = 0; i < 50; ++i)
        chunks.append(FakeOpenRouter::deltaEvent(QString::number(i)));
    fake.queueChat(200, chunks, 100ms);
    core::OpenRouterStream* stream = textStream();
    StreamCollector events(stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.texts.isEmpty(); }, 10000));
    stream->abort();
    // Taken right after abort() without returning to the event loop, so a piece delivered later
    // would show as a difference.
    const qsizetype seen = events.texts.size();
    // The fake seeing the connection drop shows that the request itself was cancelled and not just
    // its signals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.abandonedStreams() == 1; }, 10000));
    // Long enough for two more chunks at the fake's pace.
    QTest::qWait(250);
    EXPECT_EQ(events.texts.size(), seen);
    // An abort is not reported as an end, so code that waits for one would wait in vain;
    // wasAborted() tells the state.
    EXPECT_FALSE(events.ended());
    EXPECT_TRUE(stream->wasAborted());
}

TEST_F(OpenRouterClientTest, AFastAnswerLargerThanTheReadBufferIsHeldBoundedAndArrivesWhole) {
    // Limits must be set before the stream is started, as its reply is already checked for the
    // buffer size below.
    core::StreamLimits limits;
    limits.readBufferBytes = 16 * 1024;
    client.setStreamLimits(limits);
    QList<QByteArray> chunks;
    QString expected;
    // Even the shortest word, "w0.0 ", has 5 characters, so the 6400 words alone take at least
    // 32000 bytes, well above the 16 KiB buffer.
    for (int i = 0; i < 64; ++i) {
        QByteArray chunk;
        for (int j = 0; j < 100; ++j) {
            const QString word = QStringLiteral("w%1.%2 ").arg(i).arg(j);
            chunk += FakeOpenRouter::deltaEvent(word);
            expected += word;
        }
        chunks.append(chunk);
    }
    chunks.append("data: [DONE]\n\n");
    fake.queueChat(200, chunks);

    core::OpenRouterStream* stream = textStream();
    // The reply has to be a child of the stream as soon as stream() returns, or this lookup finds
    // nothing.
    auto* reply = stream->findChild<QNetworkReply*>();
    ASSERT_TRUE(reply);
    // A QNetworkReply starts with a size of 0, which means unlimited, so the limit takes effect
    // only when set on the reply itself.
    EXPECT_EQ(reply->readBufferSize(), 16 * 1024);
    StreamCollector events(stream);
    // A reader that falls behind: the answer waits for it instead of piling up in memory.
    QObject::connect(stream, &core::OpenRouterStream::textReceived, [] { QThread::msleep(2); });
    // With up to 6400 pieces at 2 ms each, the slow reader alone can take about 13 seconds, hence
    // the longer wait.
    ASSERT_TRUE(events.waitForEnd(30000));
    EXPECT_TRUE(events.finished) << events.failure.value_or(QString()).toStdString();
    // The joined text is compared, so it does not matter how words are grouped into pieces.
    EXPECT_EQ(events.texts.join(QString()), expected);
}

// A model that answers as fast as loopback carries it, and a reader that falls behind (the window
// busy painting): what the peer could send meanwhile is bounded by the socket's buffers and the
// reply's, and the reader then takes the answer in a slice per turn of the event loop.
TEST_F(OpenRouterClientTest, AnEndlessFastAnswerWaitsInThePeerWhileTheReaderIsBusy) {
    core::StreamLimits limits;
    limits.readBufferBytes = 64 * 1024;
    // A quarter of the buffer, so emptying a full one takes at least four slices.
    limits.readSliceBytes = 16 * 1024;
    client.setStreamLimits(limits);
    fake.queueEndlessChat(&FakeOpenRouter::wordBurst);
    core::OpenRouterStream* stream = textStream();
    StreamCollector events(stream);
    // The first piece shows that the answer is flowing before the reader stops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.texts.isEmpty(); }, 10000));

    // The main thread does not read for a while: a network layer that kept reading would take in
    // tens of megabytes, as fast as the peer writes them. Held back, the peer soon stops writing.
    const qint64 before = fake.chatBytesWritten();
    QElapsedTimer blocked, quiet;
    blocked.start();
    quiet.start();
    // Stops at 64 MiB of new data, after 500 ms without growth or after five seconds in total.
    // msleep does not run the event loop, so this thread handles no network events meanwhile.
    for (qint64 written = before;
         written - before < (64 << 20) && quiet.elapsed() < 500 && blocked.elapsed() < 5000;) {
        QThread::msleep(5);
        // Growth restarts the quiet clock, so the 500 ms count from the last write seen.
        if (const qint64 now = fake.chatBytesWritten(); now != written) {
            written = now;
            quiet.restart();
        }
    }
    // 32 MiB leaves ample room for socket buffers, whose size depends on the system, and is half
    // of what would stop the loop.
    EXPECT_LT(fake.chatBytesWritten() - before, 32 << 20) << "the answer piled up in the reader";

    // What arrived meanwhile is taken in a slice per turn: no piece holds more than one slice.
    const qsizetype seen = events.texts.size();
    // The answer has no end to wait for, so a number of further pieces is awaited instead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.texts.size() >= seen + 50; }, 10000));
    // size() counts UTF-16 units while the limit is in bytes. UTF-8 text never decodes to more
    // units than it has bytes, so the limit still holds.
    for (qsizetype i = seen; i < events.texts.size(); ++i)
        ASSERT_LE(events.texts.at(i).size(), limits.readSliceBytes) << "piece " << i;
    EXPECT_FALSE(events.ended());
    // The fake would go on writing, so the test ends the answer itself and waits until the fake
    // has noticed.
    stream->abort();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.abandonedStreams() == 1; }, 10000));
}

TEST_F(OpenRouterClientTest, KeyCheck) {
    // A blank key is answered locally, as the request count below confirms.
    EXPECT_EQ(test::awaitTask(client.checkKey(" \n ")),
              (core::KeyCheckResult{false, std::nullopt, std::nullopt, "Key is empty.", {}}));
    EXPECT_EQ(fake.requestCount("/api/v1/auth/key"), 0);

    fake.setKeyAnswer(200, R"({"data":{"label":"Mine","limit_remaining":12}})");
    EXPECT_EQ(test::awaitTask(client.checkKey("sk-or-v1-k")),
              (core::KeyCheckResult{true, "Mine", 12.0, std::nullopt, {}}));
    EXPECT_EQ(fake.requests().last().header("Authorization"), "Bearer sk-or-v1-k");

    // A null limit_remaining still means a valid key, but the result then carries neither a limit
    // nor the label.
    fake.setKeyAnswer(200, R"({"data":{"label":"Unlimited","limit_remaining":null}})");
    EXPECT_EQ(test::awaitTask(client.checkKey("k")),
              (core::KeyCheckResult{true, std::nullopt, std::nullopt, std::nullopt, {}}));

    // Key checks put a colon after the status where streams put a dash, so the two kinds of
    // message differ in form.
    fake.setKeyAnswer(401, R"({"error":{"message":"User not found."}})");
    EXPECT_EQ(
        test::awaitTask(client.checkKey("k")),
        (core::KeyCheckResult{false, std::nullopt, std::nullopt, "OpenRouter (401): User not found.", {}}));

    // The byte FF is not valid UTF-8, so the message falls back to the bare status.
    fake.setKeyAnswer(500, "\xff");
    EXPECT_EQ(test::awaitTask(client.checkKey("k")).message, "OpenRouter (500): Status 500");

    // A 200 that cannot be parsed does not make the key valid. The test asks for a message but
    // leaves its wording open.
    fake.setKeyAnswer(200, "{nope");
    const core::KeyCheckResult unparsable = test::awaitTask(client.checkKey("k"));
    EXPECT_FALSE(unparsable.valid);
    EXPECT_TRUE(unparsable.message.has_value());
}

TEST(OpenRouterClientUnit, ImageModelsAreRecognisedByName) {
    // Matching ignores case, as FLUX shows. The letters "image" alone are not enough: images/model
    // has them before the slash and is not matched.
    for (const char* slug : {"black-forest-labs/FLUX-1.1-pro", "openai/dall-e-3", "x/foo-image",
                             "google/gemini-2.5-flash-image-preview", "google/imagen-4"})
        EXPECT_TRUE(core::OpenRouterClient::isImageModel(slug)) << slug;
    for (const char* slug : {"openai/gpt-4o-mini", "anthropic/claude-3.5-haiku", "images/model"})
        EXPECT_FALSE(core::OpenRouterClient::isImageModel(slug)) << slug;
}

TEST(OpenRouterClientUnit, Base64IsDecodedStrictly) {
    EXPECT_EQ(core::StrictBase64::decode(QString("aGk=")), QByteArray("hi"));
    EXPECT_EQ(core::StrictBase64::decode(QString("")), QByteArray());
    // Missing or surplus padding, blanks, line feeds and foreign characters give no value, whereas
    // QByteArray::fromBase64 skips invalid characters by default.
    for (const char* bad : {"aGk", "aG k=", "aGk=\n", "a=Gk", "aGk*", "====", "aGk==="})
        EXPECT_FALSE(core::StrictBase64::decode(QString(bad)).has_value()) << bad;
}

TEST(OpenRouterClientUnit, OnlyLoopbackAddressesReplaceTheRoot) {
    using core::OpenRouterAddress;
    // Literal IPv4 and IPv6 loopback addresses are taken over with their port and path.
    EXPECT_EQ(OpenRouterAddress::root(QUrl("http://127.0.0.1:9/api/v1")), QUrl("http://127.0.0.1:9/api/v1"));
    EXPECT_EQ(OpenRouterAddress::root(QUrl("http://[::1]:9/api/v1")), QUrl("http://[::1]:9/api/v1"));
    // Refused addresses give the default root and not an error. The name localhost is refused too,
    // as is a host that merely begins with 127.0.0.1.
    for (const char* other : {"http://example.com/api/v1", "http://127.0.0.1.evil.com/",
                              "http://localhost:9/", "file:///tmp/x", "http://10.0.0.1/"})
        EXPECT_EQ(OpenRouterAddress::root(QUrl(other)), OpenRouterAddress::defaultRoot()) << other;
    EXPECT_EQ(OpenRouterAddress::defaultRoot().scheme(), "https");
    // A trailing slash on the root must not lead to a double slash before the endpoint's name.
    EXPECT_EQ(OpenRouterAddress::endpoint(QUrl("https://h/api/v1/"), "models"),
              QUrl("https://h/api/v1/models"));
}

} // namespace

namespace {

TEST(SseLineReaderUnit, LinesAcrossReadsAndALineOverTheLimit) {
    // The limit is 8 bytes. A "\r\n" split over two reads ends one line, not two, and a lone "\r"
    // ends a line as well. "12345678" just fits, while "1234" and "56789" add up to 9 and
    // overflow. After an overflow nothing more comes out: the "ok" behind the long line is lost
    // too.
    const struct {
        QList<QByteArray> reads;
        QList<QByteArray> lines; // completed lines, then what finish() gives
        bool overflowed;
    } cases[] = {
        {{"a\r", "\nb\n"}, {"a", "b"}, false}, {{"a\rb\r\n\nc"}, {"a", "b", "", "c"}, false},
        {{"12345678"}, {"12345678"}, false},   {{"1234", "56789"}, {}, true},
        {{"123456789\nok\n"}, {}, true},
    };
    for (const auto& c : cases) {
        core::SseLineReader reader(8);
        QList<QByteArray> lines;
        for (const QByteArray& read : c.reads)
            lines += reader.feed(read);
        // finish() hands over a last line that has no line end, such as the "c" of the second
        // case, and adds nothing when the input ended with one.
        lines += reader.finish();
        EXPECT_EQ(lines, c.lines) << c.reads.join('|').toStdString();
        EXPECT_EQ(reader.overflowed(), c.overflowed) << c.reads.join('|').toStdString();
    }
}

} // namespace
