#pragma once

#include "app/editor/SampleOutputSource.h"

namespace cadrel::core {
class ModelCatalog;
class OpenRouterClient;
class OpenRouterKey;
} // namespace cadrel::core

namespace cadrel::app {

// Sample output from OpenRouter: the process's one client, model catalog and in-memory key.
class OpenRouterSampleOutput : public SampleOutputSource {
    Q_OBJECT

public:
    OpenRouterSampleOutput(core::OpenRouterClient& client, core::ModelCatalog& catalog,
                           core::OpenRouterKey& key, QObject* parent = nullptr);

    bool hasKey() override;
    SampleOutputRun* start(const QString& model, const QString& prompt, QObject* owner) override;
    QCoro::Task<QList<core::AvailableModel>> models() override;
    core::StreamLimits streamLimits() const override;

private:
    core::OpenRouterClient& m_client;
    core::ModelCatalog& m_catalog;
    core::OpenRouterKey& m_key;
};

} // namespace cadrel::app
