#pragma once

#include "core/models/ContentLimits.h"
#include "share-extension/ShareItemProvider.h"

#include <QByteArray>

class QSocketNotifier;

namespace cadrel::app {

// Text read from a file descriptor (standard input or an opened file) up to its end, as the event
// loop reports data, so a slow or silent writer never blocks the program. The content is text
// when it is valid UTF-8; anything else (an image piped in, say) delivers nothing. Reading stops
// past maxBytes, so an endless source (/dev/zero) cannot fill memory. Each read is decoded as it
// arrives, into the one string that is delivered: a large share is held once, not also as bytes.
class StreamItemProvider : public ShareItemProvider {
    Q_OBJECT
public:
    enum class Ownership { borrowed, owned };

    // The most text a prompt may hold: more cannot be saved.
    static constexpr qsizetype maxBytes = core::ContentLimits::promptBytes;

    // `offersPlainText` false makes an item of another kind that is never read.
    StreamItemProvider(int fd, Ownership ownership, bool offersPlainText, QObject* parent = nullptr);
    ~StreamItemProvider() override;

    // Opens `path` for reading; the item offers plain text only when the file's type is text.
    // Null, with `problem` set, when the file cannot be opened.
    static StreamItemProvider* openFile(const QString& path, QString& problem, QObject* parent = nullptr);

    bool hasPlainText() const override { return m_offersPlainText; }
    void loadPlainText(Completion completion) override;
    std::optional<Refusal> refusal() const override { return m_refusal; }

    // Strict UTF-8: absent for bytes that are not text.
    static std::optional<QString> decode(const QByteArray& bytes);

private:
    void readAvailable();
    void finishRead();
    void finish(std::optional<QString> text);
    void decodeAppend(QByteArrayView bytes);

    int m_fd;
    Ownership m_ownership;
    bool m_offersPlainText;
    bool m_started = false;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_chunk;
    // The last bytes of a read that end inside a character: decoded with the next read.
    QByteArray m_partial;
    qsizetype m_bytes = 0;
    bool m_notText = false;
    QString m_text;
    Completion m_completion;
    std::optional<Refusal> m_refusal;
};

} // namespace cadrel::app
