#pragma once

#include "core/openrouter/AvailableModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace cadrel::core {

// OpenRouter's public model list, reduced to the models the application can use, sorted by name
// and kept for ten minutes. One catalog serves the whole process (the Playground and the editor).
class ModelCatalog : public QObject {
    Q_OBJECT

public:
    static constexpr double cacheSeconds = 600.0;

    using Clock = std::function<QDateTime()>;
    ModelCatalog(QNetworkAccessManager& network, QUrl openRouterRoot, Clock now = {},
                 QObject* parent = nullptr);

    // The cached list while it is fresh and not empty (unless forced), else a new fetch. Throws a
    // TransportError, a DecodingError, or a CatalogError for an answer that is not a 200.
    QCoro::Task<QList<AvailableModel>> fetch(bool force);

    const QList<AvailableModel>& cachedModels() const { return m_cachedModels; }
    std::optional<QDateTime> cachedAt() const { return m_cachedAt; }

    // The decoded, filtered and sorted list of a 200 answer; throws DecodingError.
    static QList<AvailableModel> parse(const QByteArray& body);
    // One wire entry (already known to carry its id and name), or absent when it is left out.
    static std::optional<AvailableModel> makeModel(const QJsonObject& raw);

private:
    QNetworkAccessManager& m_network;
    QUrl m_modelsURL;
    Clock m_now;
    QList<AvailableModel> m_cachedModels;
    std::optional<QDateTime> m_cachedAt;
};

// Raised for a models answer that is not a 200 (domain "ModelCatalog", code -1).
class CatalogError : public std::exception {
public:
    const char* what() const noexcept override { return "OpenRouter returned an unexpected response."; }
};

} // namespace cadrel::core
