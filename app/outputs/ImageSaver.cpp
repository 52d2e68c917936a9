/*
 * Downloads an image and writes it to a file the user picks. save() runs the steps in order: check
 * the address, download, ask for a path, write. The file dialog comes only after the bytes have
 * proved to be an image, so nobody picks a name for a failed download. Errors travel as texts in
 * the results, an empty text meaning success, and save() alone reports them.
 */
#include "app/outputs/ImageSaver.h"

#include "app/common/CoroutineGuard.h"
#include "core/api/TransportError.h"
#include "core/output/OutputUrl.h"
#include "core/models/AtomicFileWrite.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace cadrel::app {
namespace {

bool isImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Checks that a Qt image reader recognises the data, without decoding the pixels; an HTML page
    // sent with status 200 fails here.
    return !bytes.isEmpty() && reader.canRead();
}

} // namespace

ImageSaver::ImageSaver(QNetworkAccessManager* network, ChooseFile chooseFile, Report report, QObject* parent)
    : QObject(parent), m_network(network), m_chooseFile(std::move(chooseFile)), m_report(std::move(report)) {}

// The last path segment, decoded: "/a/cat%20one.png" gives "cat one.png", while a path ending in a
// slash has none and gives "image.png".
QString ImageSaver::suggestedName(const QUrl& url) {
    const QString name = url.fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? QStringLiteral("image.png") : name;
}

// Uses no member and takes the address by value, so the coroutine's frame holds its own copy
// across the wait.
QCoro::Task<ImageSaver::Download> ImageSaver::download(QNetworkAccessManager* network, QUrl url,
                                                       std::chrono::milliseconds transferTimeout) {
    QNetworkRequest request(url);
    // Follows redirects, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(transferTimeout.count()));
    // The coroutine resumes inside the reply's own finished signal: deleting it there pulls it from
    // under Qt, which still has events posted for it after a time-out's abort.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        co_await network->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    // Codes from ContentAccessDenied up stem from the server's answer and go on to the status
    // check: a 404 is reported as "HTTP 404", a refused connection here in words.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
        // Nothing but the transfer time-out cancels this request, and Qt reports it as a cancel.
        const QNetworkReply::NetworkError code = reply->error() == QNetworkReply::OperationCanceledError
                                                     ? QNetworkReply::TimeoutError
                                                     : reply->error();
        const core::TransportError failure(code, reply->errorString(), core::TransportError::Peer::imageHost);
        QString words = failure.description();
        if (!words.endsWith(QLatin1Char('.')))
            words += QLatin1Char('.');
        co_return Download{{}, QStringLiteral("The image could not be downloaded. %1").arg(words)};
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirect that was not followed ends here as well, with its 3xx status.
    if (status < 200 || status >= 300)
        co_return Download{{}, QStringLiteral("The image could not be downloaded (HTTP %1).").arg(status)};
    QByteArray bytes = reply->readAll();
    if (!isImage(bytes))
        co_return Download{{}, QStringLiteral("The address did not return an image.")};
    co_return Download{std::move(bytes), QString()};
}

// The message names just the file and a readable cause; the raw reason goes into the detail and
// the log.
ImageSaver::Failure ImageSaver::writeFile(const QString& path, const QByteArray& bytes) {
    const QString reason = core::AtomicFileWrite::write(path, bytes);
    if (reason.isEmpty())
        return {};
    qWarning("Save Image: the file could not be written: %s", qPrintable(reason));
    return {QStringLiteral("The image could not be saved to %1: %2.")
                .arg(QFileInfo(path).fileName(), core::AtomicFileWrite::failureWords(path, bytes.size())),
            reason};
}

// Gives true only once the file is written. urlText is read before the first wait and not after,
// so the caller's string need not outlive the call.
QCoro::Task<bool> ImageSaver::save(const QString& urlText) {
    const std::optional<QUrl> url = core::OutputUrl::loadable(urlText);
    if (!url || !m_network)
        co_return false;
    const std::optional<Download> result =
        co_await whileAlive(this, download(m_network, *url, m_transferTimeout));
    // No result ends the save without a report; the callbacks below are members and need a living
    // saver.
    if (!result)
        co_return false;
    if (!result->error.isEmpty()) {
        m_report(result->error, {});
        co_return false;
    }
    // Taken before the dialog opens, so that it can tell afterwards whether this object still
    // exists. An empty path means the user cancelled, which is not reported.
    const CoroutineGuard<ImageSaver> self(this);
    const QString path = m_chooseFile(suggestedName(*url));
    // The save dialog runs its own event loop: the view may have gone meanwhile.
    if (!self || path.isEmpty())
        co_return false;
    const Failure failure = writeFile(path, result->bytes);
    if (!failure.text.isEmpty()) {
        // Reporting may run a dialog's event loop too, so no member is used after it.
        m_report(failure.text, failure.detail);
        co_return false;
    }
    co_return true;
}

} // namespace cadrel::app
