#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace cadrel::app {

// "Save Image…": downloads the image again and, only when a real image came back, asks where to
// save it and writes the bytes unchanged. A transport failure, a non-2xx answer or a body that is
// not an image is reported and no file is asked for or written; a failed write is reported too.
class ImageSaver : public QObject {
    Q_OBJECT
public:
    // Returns the chosen path, or an empty text when the user cancels.
    using ChooseFile = std::function<QString(const QString& suggestedName)>;
    // What went wrong in the user's words, and the system's own text (when there is one) for the
    // details.
    using Report = std::function<void(const QString& message, const QString& detail)>;

    struct Download {
        QByteArray bytes;
        QString error; // empty on success
    };

    ImageSaver(QNetworkAccessManager* network, ChooseFile chooseFile, Report report,
               QObject* parent = nullptr);

    // True when a file was written.
    QCoro::Task<bool> save(const QString& urlText);
    // How long a download may go without progress before it is given up as a time-out.
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    static QString suggestedName(const QUrl& url);
    // A transport failure is said in the words every network failure of the application is said in.
    static QCoro::Task<Download> download(QNetworkAccessManager* network, QUrl url,
                                          std::chrono::milliseconds transferTimeout = defaultTransferTimeout);
    static constexpr std::chrono::milliseconds defaultTransferTimeout{60'000};
    struct Failure {
        QString text; // empty on success
        QString detail;
    };
    // Replaces the file whole or not at all; on failure, why, in the user's words, with the
    // system's reason as the detail.
    static Failure writeFile(const QString& path, const QByteArray& bytes);

private:
    QPointer<QNetworkAccessManager> m_network;
    ChooseFile m_chooseFile;
    Report m_report;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;
};

} // namespace cadrel::app
