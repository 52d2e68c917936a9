/*
 * Downloads OpenRouter's model list and turns it into sorted entries kept in memory. fetch()
 * answers from the cache or sends a GET, parse() decodes the body, and makeModel() reads each
 * entry through the helpers below. Malformed data throws out of this chain before the cache is
 * written, so a failed refresh leaves the earlier list and its time in place. parse() and
 * makeModel() are static and touch no shared state.
 */
#include "core/openrouter/ModelCatalog.h"

#include "core/api/DecodingError.h"
#include "core/api/TransportError.h"
#include "core/openrouter/OpenRouterAddress.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>

namespace cadrel::core {
namespace {

// How long a transfer may go without progress before Qt aborts it.
const int timeoutMs = 20'000;

// A missing member and null both read as absent; any other kind than the expected one fails.
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw DecodingError(QStringLiteral("\"%1\" is not a number").arg(key));
    return value.toInteger();
}

std::optional<QStringList> optionalStrings(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray())
        throw DecodingError(QStringLiteral("\"%1\" is not a list").arg(key));
    QStringList strings;
    // One non-text item fails the list; it is not skipped.
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            throw DecodingError(QStringLiteral("\"%1\" holds a non-text item").arg(key));
        strings.append(item.toString());
    }
    return strings;
}

std::optional<QJsonObject> optionalObject(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        throw DecodingError(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

// Missing, null and non-text values all fail here, but an empty string passes.
QString requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw DecodingError(QStringLiteral("a model without \"%1\"").arg(key));
    return value.toString();
}

// Strips only the plain space and the tab, a narrower set than TextRules::trimHorizontal()
// removes.
QString trimmedHorizontal(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// The models address is fixed at construction. An empty clock, which is the default, is replaced
// by the current UTC time, so m_now can be called without a check.
ModelCatalog::ModelCatalog(QNetworkAccessManager& network, QUrl openRouterRoot, Clock now, QObject* parent)
    : QObject(parent), m_network(network),
      m_modelsURL(OpenRouterAddress::endpoint(openRouterRoot, QStringLiteral("models"))),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

// All fields are decoded before any filter runs, so a wrong type throws even in an entry that
// would have been left out. An absent result means a well-formed entry that the list does not
// want.
std::optional<AvailableModel> ModelCatalog::makeModel(const QJsonObject& raw) {
    const QString id = requiredString(raw, "id");
    const QString name = requiredString(raw, "name");
    const std::optional<qint64> contextLength = optionalInteger(raw, "context_length");
    const std::optional<QStringList> params = optionalStrings(raw, "supported_parameters");
    const std::optional<QJsonObject> architecture = optionalObject(raw, "architecture");
    const std::optional<QJsonObject> topProvider = optionalObject(raw, "top_provider");
    const std::optional<QStringList> modalities =
        architecture ? optionalStrings(*architecture, "output_modalities") : std::nullopt;
    const std::optional<qint64> maxCompletion =
        topProvider ? optionalInteger(*topProvider, "max_completion_tokens") : std::nullopt;

    // Variants are recognised by the end of the id alone: "acme/model-x:nitro" is dropped,
    // "acme/model-x" stays.
    for (const char* suffix : {":extended", ":nitro", ":floor"}) {
        if (id.endsWith(QLatin1String(suffix)))
            return std::nullopt;
    }
    // A model that does not state its outputs counts as a text model. A list that is present but
    // empty gets no such default and fails the test below.
    const QStringList outputs = modalities.value_or(QStringList{QStringLiteral("text")});
    if (!outputs.contains(QStringLiteral("text")) && !outputs.contains(QStringLiteral("image")))
        return std::nullopt;

    QString provider;
    QString label;
    // The first ": " splits the name: "Acme: Model X" gives provider "Acme" and label "Model X".
    // Without one, the whole name is the label and the provider comes from the id, "acme" for
    // "acme/model-x".
    const qsizetype colon = name.indexOf(QStringLiteral(": "));
    if (colon >= 0) {
        provider = trimmedHorizontal(name.left(colon));
        label = trimmedHorizontal(name.mid(colon + 2));
    } else {
        label = name;
        const qsizetype slash = id.indexOf(u'/');
        provider = slash >= 0 ? id.left(slash) : QStringLiteral("Unknown");
    }
    // Filled by position, so the order must follow the field order of AvailableModel; several
    // neighbours share a type and a swap would still compile.
    return AvailableModel{id,      name,          label,        provider, params.value_or(QStringList{}),
                          outputs, contextLength, maxCompletion};
}

QList<AvailableModel> ModelCatalog::parse(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(error.errorString());
    // For a document that is not an object, object() returns an empty one, so this lookup is
    // harmless and the next test rejects it.
    const QJsonValue data = document.object().value("data");
    if (!document.isObject() || !data.isArray())
        throw DecodingError(QStringLiteral("the model list has no \"data\""));
    QList<AvailableModel> models;
    for (const QJsonValue& entry : data.toArray()) {
        if (!entry.isObject())
            throw DecodingError(QStringLiteral("a model entry is not an object"));
        if (std::optional<AvailableModel> model = makeModel(entry.toObject()))
            models.append(std::move(*model));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps the service's order among names that compare equal without regard to
    // case.
    std::stable_sort(models.begin(), models.end(),
                     [&collator](const AvailableModel& a, const AvailableModel& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return models;
}

QCoro::Task<QList<AvailableModel>> ModelCatalog::fetch(bool force) {
    const QDateTime now = m_now();
    // An empty list is never served from the cache. The age is in milliseconds, so the list is
    // fresh below 600 × 1000 and is fetched again from exactly ten minutes on.
    if (!force && m_cachedAt && !m_cachedModels.isEmpty() && m_cachedAt->msecsTo(now) < cacheSeconds * 1000)
        co_return m_cachedModels;

    QNetworkRequest request(m_modelsURL);
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("Accept", "application/json");
    // The catalog may be destroyed while the request is pending. After the await no member may be
    // touched until this pointer has been checked.
    QPointer<ModelCatalog> self(this);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        m_network.get(request), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    // Qt numbers network and proxy errors below 200 and those that stem from an HTTP answer above
    // it. A 404 (error 203) therefore passes on to the status test and becomes a CatalogError.
    if (error != QNetworkReply::NoError && int(error) < 200)
        throw TransportError(error, reply->errorString(), TransportError::Peer::openRouter);
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        throw CatalogError();
    QList<AvailableModel> models = parse(reply->readAll());
    if (self) {
        m_cachedModels = models;
        // The clock is read again so that the age counts from the answer's arrival, not from the
        // start of the request.
        m_cachedAt = m_now();
    }
    co_return models;
}

} // namespace cadrel::core
