#include "app/editor/OpenRouterSampleOutput.h"

#include "core/openrouter/AvailableModel.h"
#include "core/openrouter/ModelCatalog.h"
#include "core/openrouter/OpenRouterClient.h"
#include "core/openrouter/OpenRouterKey.h"
#include "core/openrouter/OpenRouterStream.h"

#include <QPointer>

namespace cadrel::app {
namespace {

// One streamed chat completion seen as a sample-output run; aborting it cancels the request.
class StreamRun : public SampleOutputRun {
public:
    StreamRun(core::OpenRouterStream* stream, QObject* owner) : SampleOutputRun(owner), m_stream(stream) {
        stream->setParent(this);
        connect(stream, &core::OpenRouterStream::textReceived, this, &SampleOutputRun::textReceived);
        connect(stream, &core::OpenRouterStream::finished, this, &SampleOutputRun::finished);
        connect(stream, &core::OpenRouterStream::failed, this, &SampleOutputRun::failed);
    }
    ~StreamRun() override { abort(); }

    void abort() override {
        if (m_stream && !m_stream->isEnded())
            m_stream->abort();
    }

private:
    QPointer<core::OpenRouterStream> m_stream;
};

} // namespace

OpenRouterSampleOutput::OpenRouterSampleOutput(core::OpenRouterClient& client, core::ModelCatalog& catalog,
                                               core::OpenRouterKey& key, QObject* parent)
    : SampleOutputSource(parent), m_client(client), m_catalog(catalog), m_key(key) {
    connect(&key, &core::OpenRouterKey::changed, this, &SampleOutputSource::keyChanged);
}

bool OpenRouterSampleOutput::hasKey() {
    return !m_key.key().isEmpty();
}

SampleOutputRun* OpenRouterSampleOutput::start(const QString& model, const QString& prompt, QObject* owner) {
    // The body goes as typed: no temperature, no token limit, streamed text whatever the model.
    core::OpenRouterStream* stream =
        m_client.stream(m_key.key(), model, prompt, std::nullopt, std::nullopt, false, nullptr);
    return new StreamRun(stream, owner);
}

core::StreamLimits OpenRouterSampleOutput::streamLimits() const {
    return m_client.streamLimits();
}

QCoro::Task<QList<core::AvailableModel>> OpenRouterSampleOutput::models() {
    try {
        co_return co_await m_catalog.fetch(false);
    } catch (const std::exception&) {
        // No list: the picker says so, and the default model still works.
    }
    co_return QList<core::AvailableModel>();
}

} // namespace cadrel::app
