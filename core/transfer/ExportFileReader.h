#pragma once

#include "core/models/ContentLimits.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace cadrel::core {

// Reads a library export file as a stream: the prompts come out a slice at a time, so memory is
// bounded by the slice (and the largest single entry), never by the file. The file's shape is
// checked as it passes: one JSON object whose "exportVersion" is an integer, "exportedAt" a
// string, and "prompts" and "collections" lists of entries that decode. Not thread-bound: a caller
// may hand each read() to a worker thread, one at a time.
class ExportFileReader {
public:
    enum class Mode {
        // Every prompt and collection decoded; nothing handed back.
        check,
        // The create payload of every prompt read, collections checked.
        payloads,
        // Only the ends of the entries found (the prompts an earlier import already queued).
        skip,
    };

    explicit ExportFileReader(std::unique_ptr<QFile> file);

    // Reads on until maxPrompts prompts or maxBytes bytes were read, the file ends or something
    // does not decode (error() then says what). The payloads in Mode::payloads.
    QList<QJsonObject> read(Mode mode, int maxPrompts, qint64 maxBytes);

    // Whether the whole file has been read and had the export's shape.
    bool atEnd() const { return m_state == State::done; }
    // Why the file is not a library export, in the reader's own terms (for the details); empty
    // while it reads as one.
    const QString& error() const { return m_error; }
    // The same in words for the user: what is wrong with the file and what to do about it.
    const QString& problem() const { return m_problem; }
    // Prompts read so far.
    qint64 promptsRead() const { return m_prompts; }
    // Bytes of the file read so far, and its size when opened.
    qint64 bytesRead() const { return m_bufferStart + m_pos; }
    qint64 fileSize() const { return m_size; }

    // The largest single member or entry read: a prompt's whole record, as large as the largest
    // prompt an export may hold.
    static constexpr qint64 entryLimit = ContentLimits::promptRecordJsonBytes;

private:
    enum class State {
        start,
        firstKey,
        key,
        colon,
        value,
        arrayStart,
        element,
        afterElement,
        afterMember,
        end,
        done,
        failed
    };
    enum class List { none, prompts, collections };

    bool step(Mode mode, QList<QJsonObject>& payloads);
    bool skipSpace();
    // The next byte, reading more of the file when needed; -1 at its end.
    int peek();
    // The raw text of the JSON value starting here; none (and the error set) if it does not end.
    std::optional<QByteArray> captureValue();
    // Drops the bytes before keepFrom (moving it and m_pos along) and appends the next chunk;
    // false at the end of the file.
    bool refill(qsizetype& keepFrom);
    bool unexpected();
    bool handleMember(const QByteArray& raw);
    bool handleElement(Mode mode, const QByteArray& raw, QList<QJsonObject>& payloads);
    bool finish();
    // What the user is told, by kind of fault.
    enum class Fault { notExport, incomplete, cutShort, damagedEntry, tooLarge, unreadable };
    static QString problemWords(Fault fault);
    bool fail(const QString& reason, Fault fault);

    std::unique_ptr<QFile> m_file;
    qint64 m_size = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    // Where m_buffer starts in the file.
    qint64 m_bufferStart = 0;
    State m_state = State::start;
    List m_list = List::none;
    QString m_key;
    QString m_error;
    QString m_problem;
    qint64 m_prompts = 0;
    bool m_sawVersion = false;
    bool m_sawExportedAt = false;
    bool m_sawPrompts = false;
    bool m_sawCollections = false;
};

} // namespace cadrel::core
