/*
 * Runs an HTTP server on a thread of its own that plays a chat API from scripted or built-in
 * answers. Tests queue answers and read counters from their own threads while the server's workers
 * handle requests, so the shared state sits in Impl behind one mutex. A chat request is recorded,
 * gets its answer chosen under the lock, and is then streamed chunk by chunk without holding it.
 * Key and model requests get a whole body, read at the time of the request. Destruction wakes
 * paused streams first, then stops the server and joins its thread.
 */
#include "tests/support/FakeOpenRouter.h"

#include "tests/support/FakeRoutes.h"
#include "tests/support/FakeTraffic.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <httplib.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

namespace cadrel::test {
namespace {

// One chat answer as serveChat plays it. If endless is set, chunks is ignored. The queueing
// methods fill this by position, so the order of the fields matters.
struct ScriptedAnswer {
    int status = 200;
    QList<QByteArray> chunks;
    std::chrono::milliseconds pause{0};
    // When set, the chunks come from here without end.
    std::function<QByteArray(int)> endless;
};

struct Answer {
    int status = 200;
    QByteArray body;
};

QByteArray demoModels() {
    const auto model = [](const char* id, const char* name, QJsonArray params, QJsonArray outputs,
                          int maxTokens) {
        return QJsonObject{{"id", id},
                           {"name", name},
                           {"context_length", 128000},
                           {"supported_parameters", params},
                           {"architecture", QJsonObject{{"output_modalities", outputs}}},
                           {"top_provider", QJsonObject{{"max_completion_tokens", maxTokens}}}};
    };
    const QJsonArray sampling{"temperature", "max_tokens", "top_p"};
    const QJsonArray data{
        model("openai/gpt-4o-mini", "OpenAI: GPT-4o-mini", sampling, {"text"}, 16384),
        model("openai/gpt-4o", "OpenAI: GPT-4o", sampling, {"text"}, 16384),
        model("anthropic/claude-3.5-haiku", "Anthropic: Claude 3.5 Haiku", sampling, {"text"}, 8192),
        model("google/gemini-2.5-flash-image-preview", "Google: Gemini 2.5 Flash Image", {},
              {"text", "image"}, 8192),
        model("mistralai/mistral-small", "Mistral: Small", {"temperature"}, {"text"}, 4096)};
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

// A whole, non-streamed answer: a real 96 by 64 PNG in one colour, embedded as a data URL so that
// a client can decode it without another request.
QByteArray demoImageAnswer() {
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(255, 55, 95));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QJsonObject message{
        {"content", "Here is your image."},
        {"images", QJsonArray{QJsonObject{
                       {"image_url", QJsonObject{{"url", "data:image/png;base64," +
                                                             QString::fromLatin1(png.toBase64())}}}}}}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}

// The unscripted answer: the user message's words echoed back slowly, a few at a time.
ScriptedAnswer demoChatAnswer(const QByteArray& requestBody) {
    // A body that is not JSON gives an empty object, and a missing or non-string content an empty
    // text, so the answer is still streamed, just without an echo.
    const QJsonObject request = QJsonDocument::fromJson(requestBody).object();
    const QString content =
        request.value("messages").toArray().first().toObject().value("content").toString();
    const QString text =
        QStringLiteral("You asked: ") + content.simplified() +
        QStringLiteral("\n\nHere is a short answer from the stand-in model, written word by "
                       "word so the stream can be watched and stopped. It keeps going for "
                       "a while: one, two, three, four, five, six, seven, eight, nine, ten.");
    ScriptedAnswer answer;
    answer.pause = std::chrono::milliseconds(120);
    // Splits at spaces only, so the line breaks travel inside a chunk: for "Hi there" the chunks
    // are "You ", "asked: ", "Hi ", "there\n\nHere " and so on. The space lost in the split is put
    // back.
    for (const QString& word : text.split(u' '))
        answer.chunks.append(FakeOpenRouter::deltaEvent(word + u' '));
    answer.chunks.append("data: [DONE]\n\n");
    return answer;
}

} // namespace

// The mutex guards the queue, the fixed answers, the recorded requests, the counters and the
// flags, which worker threads and test threads share. It is not recursive, so record and pause
// must be called without holding it.
struct FakeOpenRouter::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::deque<ScriptedAnswer> chats;
    Answer key{200, R"({"data":{"label":"Demo key","limit_remaining":12.5}})"};
    Answer models{200, demoModels()};
    QList<FakeRequest> requests;
    int abandoned = 0;
    qint64 written = 0;
    bool endlessUnscripted = false;
    bool endlessOneWord = false;
    std::chrono::milliseconds endlessPause{0};

    void record(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        requests.append(FakeRoutes::describe(req));
    }
    // Waits the pause unless the server is stopping; false when it is.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex);
        // The wait releases the mutex, so other requests go on meanwhile. With the predicate, a
        // spurious wake-up does not cut the pause short.
        return !stopping.wait_for(lock, duration, [this] { return stopped; });
    }
    void serveChat(const httplib::Request& req, httplib::Response& res);
};

// Picks the answer in a fixed order: the oldest queued one, then the endless mode, then the demo
// answer. The request is recorded first, so it is counted whichever answer it gets.
void FakeOpenRouter::Impl::serveChat(const httplib::Request& req, httplib::Response& res) {
    record(req);
    ScriptedAnswer answer;
    {
        std::lock_guard lock(mutex);
        if (!chats.empty()) {
            answer = chats.front();
            chats.pop_front();
        } else if (endlessUnscripted) {
            answer.endless = endlessOneWord ? &FakeOpenRouter::oneWordBurst : &FakeOpenRouter::wordBurst;
            answer.pause = endlessPause;
        } else {
            const QByteArray body = QByteArray::fromStdString(req.body);
            const QJsonObject request = QJsonDocument::fromJson(body).object();
            // A request without a stream field counts as streaming; only an explicit false gets
            // the single image answer.
            answer = request.value("stream").toBool(true) ? demoChatAnswer(body)
                                                          : ScriptedAnswer{200, {demoImageAnswer()}, {}, {}};
        }
    }
    res.status = answer.status;
    // The provider runs after this method has returned, so the answer and the position must live
    // on the heap. Sharing them also keeps one position if the callback is copied.
    auto shared = std::make_shared<ScriptedAnswer>(std::move(answer));
    res.set_chunked_content_provider("text/event-stream", [this, shared, next = std::make_shared<int>(0)](
                                                              size_t, httplib::DataSink& sink) {
        // Checked before the pause, so nothing is waited for after the last chunk: three chunks
        // with a 120 ms pause wait twice, 240 ms in all.
        if (!shared->endless && *next >= shared->chunks.size()) {
            sink.done();
            return true;
        }
        // Returning false breaks the stream off, which lets the worker finish promptly when the
        // server is stopping.
        if (*next > 0 && shared->pause.count() > 0 && !pause(shared->pause))
            return false;
        // Advances even when the chunk turns out empty, so an endless source is asked for the next
        // index on the following round.
        const int index = (*next)++;
        const QByteArray chunk = shared->endless ? shared->endless(index) : shared->chunks.at(index);
        // A zero-length chunk would mark the end of a chunked body, so an empty one is not
        // written; the stream stays open while the client is there.
        if (chunk.isEmpty())
            return sink.is_writable();
        // The write may block on a slow reader, so it happens outside the lock; otherwise one
        // stalled client would hold up all other requests and the test's own calls.
        if (!sink.is_writable() || !sink.write(chunk.constData(), size_t(chunk.size()))) {
            std::lock_guard lock(mutex);
            ++abandoned;
            return false;
        }
        std::lock_guard lock(mutex);
        // Counts the event bytes handed over, without the framing HTTP adds around each chunk.
        written += chunk.size();
        return true;
    });
}

FakeOpenRouter::FakeOpenRouter(quint16 port) : d(std::make_unique<Impl>()) {
    // Writing to a connection the client has closed would otherwise raise SIGPIPE, which ends the
    // process by default. The setting applies to the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Sends small chunks at once instead of letting TCP gather them into larger packets.
    d->server.set_tcp_nodelay(true);
    // Port 0 lets the system choose a free port; a failed bind gives a negative number either way
    // and ends in qFatal.
    const int bound = port == 0 ? d->server.bind_to_any_port("127.0.0.1")
                                : (d->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        qFatal("FakeOpenRouter: cannot listen on 127.0.0.1:%d", int(port));
    d->port = bound;
    // As the fake service: idle connections stay open, each on a worker thread of its own, and
    // are closed when the stand-in goes.
    d->server.set_keep_alive_timeout(FakeTraffic::idleConnectionSeconds);
    d->server.new_task_queue = [] { return new httplib::ThreadPool(FakeTraffic::workerThreads); };
    d->server.Post("/api/v1/chat/completions",
                   [this](const httplib::Request& req, httplib::Response& res) { d->serveChat(req, res); });
    // Takes a pointer to the member rather than the answer itself, so setKeyAnswer and
    // setModelsAnswer affect requests that arrive after the routes were registered.
    const auto fixed = [this](Answer Impl::*which) {
        return [this, which](const httplib::Request& req, httplib::Response& res) {
            d->record(req);
            // Taken only after record, which locks the same mutex itself.
            std::lock_guard lock(d->mutex);
            const Answer& answer = d.get()->*which;
            res.status = answer.status;
            res.set_content(answer.body.toStdString(), "application/json");
        };
    };
    d->server.Get("/api/v1/auth/key", fixed(&Impl::key));
    d->server.Get("/api/v1/models", fixed(&Impl::models));
    // The port is already bound here, so root() is valid whatever the thread has done so far.
    d->thread = std::thread([impl = d.get()] { impl->server.listen_after_bind(); });
    // Waits until the server really runs, so that a stop() right after construction meets a
    // running server and the join in the destructor can return.
    while (!d->server.is_running())
        std::this_thread::yield();
}

FakeOpenRouter::~FakeOpenRouter() {
    {
        // Setting the flag under the mutex means that a stream about to pause either sees it or is
        // already waiting when the notification comes.
        std::lock_guard lock(d->mutex);
        d->stopped = true;
    }
    d->stopping.notify_all();
    d->server.stop();
    FakeTraffic::shutdownConnections(d->port, std::nullopt);
    // Joined last, once nothing keeps the server busy; Impl must outlive the thread, which uses
    // its server.
    d->thread.join();
}

QUrl FakeOpenRouter::root() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(d->port));
}

void FakeOpenRouter::queueChat(int status, const QList<QByteArray>& chunks, std::chrono::milliseconds pause) {
    std::lock_guard lock(d->mutex);
    d->chats.push_back({status, chunks, pause, {}});
}

void FakeOpenRouter::queueEndlessChat(std::function<QByteArray(int)> chunk, std::chrono::milliseconds pause) {
    std::lock_guard lock(d->mutex);
    d->chats.push_back({200, {}, pause, std::move(chunk)});
}

void FakeOpenRouter::setEndlessUnscriptedChats(bool endless) {
    std::lock_guard lock(d->mutex);
    d->endlessUnscripted = endless;
}

void FakeOpenRouter::setEndlessUnscriptedOneWord(bool endless) {
    std::lock_guard lock(d->mutex);
    // Sets both flags, so passing false ends the endless mode altogether.
    // setEndlessUnscriptedChats leaves the one-word flag as it is.
    d->endlessUnscripted = endless;
    d->endlessOneWord = endless;
}

void FakeOpenRouter::setEndlessUnscriptedPause(std::chrono::milliseconds pause) {
    std::lock_guard lock(d->mutex);
    // Read when a chat request arrives; streams already running keep their old pause.
    d->endlessPause = pause;
}

void FakeOpenRouter::setKeyAnswer(int status, const QByteArray& body) {
    std::lock_guard lock(d->mutex);
    d->key = {status, body};
}

void FakeOpenRouter::setModelsAnswer(int status, const QByteArray& body) {
    std::lock_guard lock(d->mutex);
    d->models = {status, body};
}

QList<FakeRequest> FakeOpenRouter::requests() const {
    std::lock_guard lock(d->mutex);
    // Returns a copy made under the lock, so the caller can walk it while new requests come in.
    return d->requests;
}

int FakeOpenRouter::requestCount(const QByteArray& path) const {
    std::lock_guard lock(d->mutex);
    int count = 0;
    for (const FakeRequest& request : d->requests)
        count += request.path == path ? 1 : 0;
    return count;
}

qint64 FakeOpenRouter::chatBytesWritten() const {
    std::lock_guard lock(d->mutex);
    return d->written;
}

int FakeOpenRouter::abandonedStreams() const {
    std::lock_guard lock(d->mutex);
    return d->abandoned;
}

QByteArray FakeOpenRouter::deltaEvent(const QString& text) {
    // The JSON writer escapes line breaks and quotes in the text, so the blank line at the end is
    // the only one in the event.
    const QJsonObject event{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}};
    return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray FakeOpenRouter::wordBurst(int index) {
    // Written out by hand: the stand-in must outpace any reader, so it spends little on each event.
    QByteArray burst;
    // An event takes 48 bytes plus the digits of its number, so 64 bytes for each of the 64 events
    // avoids growing the buffer.
    burst.reserve(64 * 64);
    // Numbers run on from burst to burst: index 2 gives w128 to w191. The 64-bit product keeps a
    // long stream from overflowing int.
    for (int i = 0; i < 64; ++i)
        burst += R"(data: {"choices":[{"delta":{"content":"w)" + QByteArray::number(qint64(index) * 64 + i) +
                 " \"}}]}\n\n";
    return burst;
}

QByteArray FakeOpenRouter::oneWordBurst(int index) {
    static const QByteArray event = [] {
        QByteArray letters;
        // 64 letters are the alphabet twice and then a to l. The event is built once and repeated
        // 64 times, so every burst is the same 4096 letters whatever the index.
        for (int i = 0; i < 64; ++i)
            letters += char('a' + i % 26);
        return R"(data: {"choices":[{"delta":{"content":")" + letters + "\"}}]}\n\n";
    }();
    Q_UNUSED(index);
    return event.repeated(64);
}

QByteArray FakeOpenRouter::longModelList(int count) {
    // "Display name=slug prefix", as OpenRouter names its providers.
    static const QStringList providers =
        QStringLiteral("OpenAI=openai,Anthropic=anthropic,Google=google,Meta=meta-llama,Mistral=mistralai,"
                       "Qwen=qwen,DeepSeek=deepseek,Cohere=cohere,xAI=x-ai,Nous=nousresearch,"
                       "Microsoft=microsoft,Amazon=amazon,NVIDIA=nvidia,Perplexity=perplexity,AI21=ai21,"
                       "Inflection=inflection,Liquid=liquid,Black Forest Labs=black-forest-labs,"
                       "MiniMax=minimax,Moonshot=moonshotai,Baidu=baidu,Z.AI=z-ai,Arcee=arcee-ai,"
                       "Gryphe=gryphe,Sao10K=sao10k,TheDrummer=thedrummer,Inception=inception,"
                       "Tencent=tencent,StepFun=stepfun,IBM=ibm-granite,Reka=rekaai,Alibaba=alibaba")
            .split(u',');
    static const char* const families[] = {"Nova",  "Atlas", "Orion", "Lumen", "Vega", "Helix",
                                           "Quill", "Sable", "Tern",  "Ember", "Coda", "Drift"};
    static const char* const sizes[] = {"Mini", "Small", "Medium", "Large", "Pro", "Flash", "Turbo", "Ultra"};
    const int providerCount = int(providers.size());
    QJsonArray data;
    // Each field follows from i alone, which makes the list repeatable. For i = 5 the id is
    // "meta-llama/nova-2.5-small-image-5" and the name "Meta: Nova 2.5 Small Image".
    for (int i = 0; i < count; ++i) {
        // 7 shares no factor with the 32 providers, so neighbouring models differ in provider and
        // each run of 32 visits every provider once.
        const QStringList provider = providers.at((i * 7) % providerCount).split(u'=');
        // The family changes after each full round of providers: models 0 to 31 are Nova, 32 to 63
        // Atlas.
        const QString family = QString::fromLatin1(families[(i / providerCount) % 12]);
        const QString size = QString::fromLatin1(sizes[(i / providerCount + i / 5) % 8]);
        const QString version = QStringLiteral("%1.%2").arg(1 + i % 4).arg(i % 10);
        const bool image = i % 17 == 5;
        QString slug =
            QStringLiteral("%1/%2-%3-%4").arg(provider.at(1), family.toLower(), version, size.toLower());
        if (image)
            slug += QStringLiteral("-image");
        // The running number keeps the ids unique even where provider, family, version and size
        // coincide.
        slug += QStringLiteral("-%1").arg(i);
        const QString name =
            QStringLiteral("%1: %2 %3 %4%5")
                .arg(provider.at(0), family, version, size, image ? QStringLiteral(" Image") : QString());
        const QJsonArray outputs = image ? QJsonArray{"text", "image"} : QJsonArray{"text"};
        // The context length cycles through 32768, 65536, 131072 and 262144.
        data.append(QJsonObject{{"id", slug},
                                {"name", name},
                                {"context_length", 32768 << (i % 4)},
                                {"supported_parameters", QJsonArray{"temperature", "max_tokens", "top_p"}},
                                {"architecture", QJsonObject{{"output_modalities", outputs}}},
                                {"top_provider", QJsonObject{{"max_completion_tokens", 8192}}}});
    }
    return QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
}

} // namespace cadrel::test
