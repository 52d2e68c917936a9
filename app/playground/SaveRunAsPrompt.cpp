/*
 * Runs one save as a coroutine: save() checks the state, uploadImages() sends the images and
 * collects their addresses, sampleOutput() joins these to the response, and createPayload() builds
 * the JSON for OnlineCreate. The outcome is kept in members that a view reads back after
 * changed(): an id once created, a note when the prompt was handed over, or an error after which
 * save() may be called again. m_saving keeps two runs from overlapping, while m_createdID and
 * m_handedOver keep a later call from creating the prompt twice.
 */
#include "app/playground/SaveRunAsPrompt.h"

#include "app/common/NewPromptFiling.h"
#include "app/playground/PlaygroundHistoryFormat.h"
#include "app/playground/PlaygroundModel.h"
#include "core/api/APIClient.h"
#include "core/api/APIError.h"
#include "core/api/SingleSendWrite.h"
#include "core/api/TransportError.h"
#include "core/models/Prompt.h"
#include "core/sync/LocalWrites.h"
#include "core/sync/OnlineCreate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace cadrel::app {
namespace {

// Qt aborts a request after this long without any bytes moving, so a slow upload that still
// progresses may take longer than 60 seconds in total.
const int uploadTimeoutMs = 60'000;

// An APIError carries its own description for the user; other exceptions have just what(), read
// here as UTF-8.
QString failureText(const std::exception& error) {
    if (const auto* api = dynamic_cast<const core::APIError*>(&error))
        return api->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

// The title is derived from m_entry, not from the parameter, which has been moved from by then.
// This relies on m_entry being declared before m_title, since members are initialised in
// declaration order.
SaveRunAsPrompt::SaveRunAsPrompt(PlaygroundHistoryEntry entry, core::APIClient& api,
                                 core::LocalWrites& writes, QNetworkAccessManager& network,
                                 NewPromptFiling* filing, QObject* parent)
    : QObject(parent), m_entry(std::move(entry)), m_api(api), m_writes(writes), m_network(network),
      m_filing(filing), m_title(suggestedTitle(m_entry)) {}

// An unchanged title emits nothing, so a view that writes its text back on changed() does not
// start a loop.
void SaveRunAsPrompt::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    emit changed();
}

// A save in progress does not make this false; save() tests m_saving itself. After a hand-over it
// stays false, because m_handedOver is not cleared on any path that save() can still reach.
bool SaveRunAsPrompt::canSave() const {
    return !PlaygroundModel::isBlank(m_title) && !PlaygroundModel::isBlank(m_entry.userMessage) &&
           !m_handedOver;
}

QString SaveRunAsPrompt::saveLabel() const {
    if (!m_saving)
        return QStringLiteral("Save Prompt");
    // With images, the upload wording stays until the whole save ends, so it also covers the
    // create step.
    return m_entry.images.isEmpty() ? QStringLiteral("Saving…") : QStringLiteral("Uploading images…");
}

// Takes the first line that is not blank once trimmed, cut to 60 characters: "\n\nFirst\nSecond"
// gives "First". A message of blank lines gives an empty title, which canSave() refuses until the
// user types one.
QString SaveRunAsPrompt::suggestedTitle(const PlaygroundHistoryEntry& entry) {
    for (const QString& line : entry.userMessage.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = PlaygroundModel::trimmedHorizontal(line);
        if (!trimmed.isEmpty())
            return PlaygroundHistoryFormat::firstCharacters(trimmed, 60);
    }
    return {};
}

// "Hi" with one address "a" gives "Hi\n\n![](a)\n". An empty response gets no leading blank line,
// so the output then starts with the image.
QString SaveRunAsPrompt::sampleOutput(const QString& responseText, const QStringList& addresses) {
    if (addresses.isEmpty())
        return responseText;
    QString output = responseText;
    if (!output.isEmpty())
        output += QStringLiteral("\n\n");
    for (const QString& address : addresses)
        output += QStringLiteral("![](") + address + QStringLiteral(")\n");
    return output;
}

// Takes the part after the last slash: "image/jpeg" gives "jpeg", and an empty type falls back to
// "png".
QString SaveRunAsPrompt::fileExtension(const QString& mimeType) {
    const QStringList pieces = mimeType.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("png") : pieces.last();
}

// A body that is not a JSON object parses to an empty object and gives nullopt. "error" wins over
// "message", but one that is not a string is passed over.
std::optional<QString> SaveRunAsPrompt::uploadErrorDetail(const QByteArray& body) {
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    for (const char* key : {"error", "message"}) {
        if (object.value(key).isString())
            return object.value(key).toString();
    }
    return std::nullopt;
}

// The title is trimmed here and not in setTitle(), so the field keeps what the user typed. The
// run's system message becomes the prompt's description.
QJsonObject SaveRunAsPrompt::createPayload(const QString& output) const {
    return {{"title", PlaygroundModel::trimmedHorizontal(m_title)},
            {"description", m_entry.systemMessage},
            {"prompt", m_entry.userMessage},
            {"output", output},
            {"outputType", core::OutputTypes::rawValue(m_outputType)},
            {"model", m_entry.model},
            {"tags", QJsonArray()},
            {"isDraft", false}};
}

// Returns one address per image, in image order, or throws at the first failure, so the caller
// never gets a partial list.
QCoro::Task<QStringList> SaveRunAsPrompt::uploadImages() {
    if (m_entry.images.isEmpty())
        co_return QStringList();
    const QUrl base = m_api.getBaseURL();
    const std::optional<QString> token = m_api.currentToken();
    if (!token)
        throw core::APIError::unauthorized();
    // Keeps a path in the base URL and avoids a double slash: "/v1" and "/v1/" both lead to
    // "/v1/api/upload".
    QUrl uploadURL = base;
    uploadURL.setPath(base.path().endsWith(u'/') ? base.path() + QStringLiteral("api/upload")
                                                 : base.path() + QStringLiteral("/api/upload"));

    QStringList addresses;
    for (qsizetype i = 0; i < m_entry.images.size(); ++i) {
        const PlaygroundHistoryEntry::StoredImage& image = m_entry.images.at(i);
        // The index keeps names apart when several uploads start within one second:
        // playground-1000-0.png, then playground-1000-1.png.
        const QString filename = QStringLiteral("playground-%1-%2.%3")
                                     .arg(QDateTime::currentSecsSinceEpoch())
                                     .arg(i)
                                     .arg(fileExtension(image.mimeType));
        const QJsonObject body{
            {"base64", image.dataBase64}, {"filename", filename}, {"contentType", image.mimeType}};
        QNetworkRequest request(uploadURL);
        request.setTransferTimeout(uploadTimeoutMs);
        // Redirects are followed only within the same scheme, host and port, so the bearer token
        // below is not carried to another origin.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::SameOriginRedirectPolicy);
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        // The reply is released with deleteLater() because the coroutine can resume from inside
        // the reply's own finished signal, where deleting it directly would pull the object from
        // under its caller.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
            core::SingleSendWrite::send(m_network, request, "POST",
                                        QJsonDocument(body).toJson(QJsonDocument::Compact)),
            [](QNetworkReply* r) { r->deleteLater(); });
        co_await reply.get();

        // Qt numbers connection and proxy errors below 200 and puts errors derived from an HTTP
        // answer above. A 404 therefore passes this test and is reported further down with its
        // status and body.
        const QNetworkReply::NetworkError error = core::SingleSendWrite::error(*reply);
        if (error != QNetworkReply::NoError && int(error) < 200)
            throw core::TransportError(error, core::SingleSendWrite::errorString(*reply));
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status the value is 0, which fails the range check below instead of passing as
        // a success.
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
        const QByteArray answer = reply->readAll();
        if (status < 200 || status > 299) {
            // The message prefers the service's own text, then the first 300 characters of the raw
            // body, then a fixed phrase, so it is not left blank when the body is empty.
            std::optional<QString> detail = uploadErrorDetail(answer);
            if (!detail) {
                const QString text =
                    PlaygroundHistoryFormat::firstCharacters(QString::fromUtf8(answer).trimmed(), 300);
                detail = text.isEmpty() ? QStringLiteral("no error body") : text;
            }
            throw core::APIError::serverError(
                QStringLiteral("Image upload failed (%1) — %2").arg(status).arg(*detail), status);
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw core::APIError::networkError(parseError.errorString());
        // A valid JSON answer that is not an object, such as an array, also ends here, since its
        // object() is empty.
        const QJsonValue url = document.object().value("url");
        if (!url.isString())
            throw core::APIError::serverError(
                QStringLiteral("Upload response missing url (status %1)").arg(status), status);
        // A relative address such as "/files/a.png" takes the scheme and host of the base URL; an
        // absolute one is kept.
        const QUrl reference(url.toString());
        addresses << (reference.isValid() ? base.resolved(reference).toString() : url.toString());
    }
    co_return addresses;
}

QCoro::Task<> SaveRunAsPrompt::save() {
    if (!canSave() || m_saving)
        co_return;
    // The object may be destroyed while the coroutine is suspended. The pointer then turns null,
    // and it has to be tested after each co_await before a member is touched.
    QPointer<SaveRunAsPrompt> self(this);
    m_saving = true;
    m_error.reset();
    emit changed();
    try {
        // With an id already held, the upload and the create are skipped and the same id is
        // announced again.
        if (!m_createdID) {
            const QStringList addresses = co_await uploadImages();
            if (!self)
                co_return;
            const core::OnlineCreate::Result result = co_await core::OnlineCreate::run(
                m_api, m_writes, createPayload(sampleOutput(m_entry.responseText, addresses)));
            if (!self)
                co_return;
            // A saved() result blocks further saves and leaves a note, since the prompt is already
            // in other hands. Any other kind leaves an error, and the user may try again.
            if (result.kind != core::OnlineCreate::Result::Kind::created) {
                m_saving = false;
                m_handedOver = result.saved();
                if (m_handedOver)
                    m_note = result.message;
                else
                    m_error = result.kind == core::OnlineCreate::Result::Kind::accountEnded
                                  ? core::LocalWrites::accountEndedText()
                                  : result.message;
                emit changed();
                co_return;
            }
            // The id is stored before filing, so if file() throws, the next save() does not create
            // the prompt again.
            m_createdID = result.record->id;
            if (m_filing)
                m_filing->file(result.record->id);
        }
        // Cleared before the signals go out, so that a listener reading isSaving() sees the
        // finished state.
        m_saving = false;
        emit changed();
        emit saved(*m_createdID);
    } catch (const std::exception& error) {
        // The upload or the create can also throw after the object is gone, so the same test comes
        // first here.
        if (!self)
            co_return;
        m_saving = false;
        m_error = failureText(error);
        emit changed();
    }
}

} // namespace cadrel::app
