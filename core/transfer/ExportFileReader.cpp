/*
 * Pulls the entries of one large JSON object out of a file chunk by chunk, with a state machine
 * that handles only the outer object and its two lists. A step either consumes punctuation or cuts
 * out the raw text of a whole member or entry, which Qt's JSON parser then decodes. Buffer,
 * position and state stay in the reader between calls, so a caller repeats the read until the end
 * or a failure. Both are final and release the file and the buffer.
 */
#include "core/transfer/ExportFileReader.h"

#include "core/models/Prompt.h"
#include "core/models/PromptCollection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace cadrel::core {

namespace {

constexpr qint64 chunkBytes = 1024 * 1024;

const QString promptsKey = QStringLiteral("prompts");
const QString collectionsKey = QStringLiteral("collections");
const QString versionKey = QStringLiteral("exportVersion");
const QString exportedAtKey = QStringLiteral("exportedAt");

bool isSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One JSON value from its raw text; Qt parses only documents, so it is read as a one-entry list.
std::optional<QJsonValue> parseValue(const QByteArray& raw, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson('[' + raw + ']', &parseError);
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        *error = QStringLiteral("not a library export (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    return document.array().first();
}

} // namespace

QString ExportFileReader::problemWords(Fault fault) {
    switch (fault) {
    case Fault::notExport:
        break;
    case Fault::incomplete:
        return QStringLiteral(
            "parts that every library export holds are missing from this file, so it may have "
            "been changed after it was exported. Export the library again and import the "
            "new file");
    case Fault::cutShort:
        return QStringLiteral("this file stops before the end of the export, so it was probably not saved, "
                              "copied or downloaded completely. Copy or export it again and import the new "
                              "file");
    case Fault::damagedEntry:
        return QStringLiteral(
            "a prompt or collection in this file cannot be read, so it may have been changed "
            "after it was exported; nothing of the file was imported. Export the library "
            "again and import the new file");
    case Fault::tooLarge:
        return QStringLiteral(
                   "a prompt in this file is larger than the %1 MB a prompt may hold, so nothing of "
                   "the file was imported. Shorten that prompt in the file, then import it again")
            .arg(entryLimit / (1024 * 1024));
    case Fault::unreadable:
        return QStringLiteral("this file could not be read from the disk. Check that it is still there and "
                              "that you may open it, then import it again");
    }
    return QStringLiteral("this file is not a library export that Cadrel can read. Choose a file saved with "
                          "Export Library…, or a text or Markdown file");
}

ExportFileReader::ExportFileReader(std::unique_ptr<QFile> file) : m_file(std::move(file)) {
    m_size = m_file ? m_file->size() : 0;
}

// Both limits are tested after a step, so a call can pass maxBytes by the length of an entry. With
// two prompts in the file and maxPrompts 2, the first call returns both while atEnd() is still
// false; the next returns none and reads on towards the end. Payloads collected before a failure
// in the same call are still returned, so a filled list does not mean success.
QList<QJsonObject> ExportFileReader::read(Mode mode, int maxPrompts, qint64 maxBytes) {
    QList<QJsonObject> payloads;
    const qint64 promptsAtStart = m_prompts;
    const qint64 bytesAtStart = bytesRead();
    while (m_state != State::done && m_state != State::failed) {
        if (!step(mode, payloads))
            break;
        if (m_prompts - promptsAtStart >= maxPrompts || bytesRead() - bytesAtStart >= maxBytes)
            break;
    }
    return payloads;
}

// Handles one piece of the outer syntax and moves to the next state. False means that the reader
// has failed or was already done; the end of the file arrives as -1 in c.
bool ExportFileReader::step(Mode mode, QList<QJsonObject>& payloads) {
    if (m_state != State::start && m_state != State::element && !skipSpace())
        return false;
    const int c = peek();
    switch (m_state) {
    case State::start:
        // An export opened and saved again in an editor that marks its files as UTF-8 (Windows
        // Notepad) starts with a byte order mark: an encoding mark, not text of the file.
        if (c == 0xef && m_buffer.mid(m_pos, 3) == QByteArrayView("\xef\xbb\xbf"))
            m_pos += 3;
        if (!skipSpace())
            return false;
        // An empty file gives -1 here, as does a null one, so both fail as not an export rather
        // than as cut short.
        if (peek() != '{')
            return fail(QStringLiteral("not a library export"), Fault::notExport);
        ++m_pos;
        m_state = State::firstKey;
        return true;
    case State::firstKey:
        // A closing brace is accepted only before the first key: {} goes on to finish(), which
        // reports the first missing part, while a comma followed by } fails in the key state.
        if (c == '}') {
            ++m_pos;
            m_state = State::end;
            return true;
        }
        m_state = State::key;
        return true;
    case State::key: {
        if (c != '"')
            return unexpected();
        const std::optional<QByteArray> raw = captureValue();
        if (!raw)
            return false;
        QString error;
        const std::optional<QJsonValue> key = parseValue(*raw, &error);
        if (!key)
            return fail(error, Fault::notExport);
        m_key = key->toString();
        m_state = State::colon;
        return true;
    }
    case State::colon:
        if (c != ':')
            return unexpected();
        ++m_pos;
        m_state = State::value;
        return true;
    case State::value:
        // The two lists are not captured whole: only the opening bracket is consumed here, and
        // their entries then pass one by one. Another member, nested lists included, is captured
        // in one piece and so falls under entryLimit.
        if (m_key == promptsKey || m_key == collectionsKey) {
            const bool prompts = m_key == promptsKey;
            bool& seen = prompts ? m_sawPrompts : m_sawCollections;
            if (seen)
                return fail(QStringLiteral("not a library export (\"%1\" appears twice)").arg(m_key),
                            Fault::notExport);
            if (c != '[')
                return fail(QStringLiteral("\"%1\" is missing or not a list").arg(m_key), Fault::incomplete);
            seen = true;
            ++m_pos;
            m_list = prompts ? List::prompts : List::collections;
            m_state = State::arrayStart;
            return true;
        }
        if (const std::optional<QByteArray> raw = captureValue(); !raw || !handleMember(*raw))
            return false;
        m_state = State::afterMember;
        return true;
    case State::arrayStart:
        if (c == ']') {
            ++m_pos;
            m_list = List::none;
            m_state = State::afterMember;
        } else {
            m_state = State::element;
        }
        return true;
    case State::element: {
        if (!skipSpace())
            return false;
        const std::optional<QByteArray> raw = captureValue();
        if (!raw || !handleElement(mode, *raw, payloads))
            return false;
        m_state = State::afterElement;
        return true;
    }
    case State::afterElement:
        if (c == ',') {
            ++m_pos;
            m_state = State::element;
        } else if (c == ']') {
            ++m_pos;
            m_list = List::none;
            m_state = State::afterMember;
        } else {
            return unexpected();
        }
        return true;
    case State::afterMember:
        if (c == ',') {
            ++m_pos;
            m_state = State::key;
        } else if (c == '}') {
            ++m_pos;
            m_state = State::end;
        } else {
            return unexpected();
        }
        return true;
    case State::end:
        // Only white space may follow the closing brace. A failed read does not pass for the end
        // here, because skipSpace() has already returned false for it.
        if (c != -1)
            return fail(
                QStringLiteral("not a library export (more text after its end, at byte %1)").arg(bytesRead()),
                Fault::notExport);
        return finish();
    case State::done:
    case State::failed:
        break;
    }
    return false;
}

bool ExportFileReader::skipSpace() {
    for (;;) {
        const int c = peek();
        if (!isSpace(c))
            return m_state != State::failed;
        ++m_pos;
    }
}

int ExportFileReader::peek() {
    if (m_pos >= m_buffer.size()) {
        qsizetype keep = m_pos;
        if (!refill(keep))
            return -1;
    }
    // Unsigned, so a byte such as 0xef gives 239 and cannot be taken for the -1 of the end.
    return static_cast<unsigned char>(m_buffer.at(m_pos));
}

bool ExportFileReader::refill(qsizetype& keepFrom) {
    if (m_state == State::failed || !m_file)
        return false;
    m_buffer.remove(0, keepFrom);
    // m_bufferStart grows by what m_pos loses, so bytesRead() does not change when bytes are
    // dropped. With m_pos and keepFrom both 700, m_pos goes to 0 and m_bufferStart up by 700.
    m_bufferStart += keepFrom;
    m_pos -= keepFrom;
    keepFrom = 0;
    // A large entry grew the buffer; give that memory back once it has been read.
    if (m_buffer.capacity() > 8 * chunkBytes && m_buffer.size() < chunkBytes)
        m_buffer.squeeze();
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + chunkBytes);
    const qint64 got = m_file->read(m_buffer.data() + had, chunkBytes);
    m_buffer.resize(had + std::max<qint64>(got, 0));
    if (got < 0)
        return fail(m_file->errorString(), Fault::unreadable);
    return got > 0;
}

// Finds where the value ends without decoding it: a string at its closing quote, an object or list
// when depth returns to 0, a number or literal at the next comma, space or closing bracket.
// Brackets are counted without regard to kind, so [} counts as complete; parseValue() rejects such
// text, but entries in Mode::skip are not parsed.
std::optional<QByteArray> ExportFileReader::captureValue() {
    qsizetype start = m_pos;
    qsizetype i = m_pos;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (;;) {
        if (i >= m_buffer.size()) {
            // The size is tested when the buffer runs out, before more is read, so an entry
            // without an end cannot pull a huge file into memory.
            if (i - start > entryLimit) {
                fail(QStringLiteral("an entry is larger than the limit of %1 MB")
                         .arg(entryLimit / (1024 * 1024)),
                     Fault::tooLarge);
                return std::nullopt;
            }
            // refill() sets start to 0, also when it finds the end of the file, so i must move
            // back by the old start: start 700 and i 1000 become 0 and 300.
            const qsizetype dropped = start;
            if (!refill(start)) {
                if (m_state == State::failed)
                    return std::nullopt;
                i -= dropped;
                if (depth == 0 && !inString && i > start)
                    break; // a number or literal that ends the file
                fail(QStringLiteral("not a library export (the file ends too early)"), Fault::cutShort);
                return std::nullopt;
            }
            i -= dropped;
        }
        const char c = m_buffer.at(i);
        // Inside a string, brackets and commas are plain text. escaped covers exactly one byte, so
        // the quote in \" is passed over while the last quote of "\\" ends the string.
        if (inString) {
            ++i;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"') {
                inString = false;
                if (depth == 0)
                    break;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A closing bracket at depth 0 belongs to the enclosing list or object; it ends a
            // number such as 12] and is left for the next state.
            if (depth == 0)
                break;
            if (--depth == 0) {
                ++i;
                break;
            }
        } else if (depth == 0 && (c == ',' || isSpace(c))) {
            break;
        }
        ++i;
    }
    m_pos = i;
    if (i == start) {
        unexpected();
        return std::nullopt;
    }
    return m_buffer.mid(start, i - start);
}

bool ExportFileReader::handleMember(const QByteArray& raw) {
    QString error;
    const std::optional<QJsonValue> value = parseValue(raw, &error);
    if (!value)
        return fail(error, Fault::notExport);
    if (m_key == versionKey) {
        // JSON numbers are read as doubles, so 2 and 2.0 pass and 2.5 does not. The number need
        // only be whole; it is not compared with a supported version.
        if (!value->isDouble() || std::trunc(value->toDouble()) != value->toDouble())
            return fail(QStringLiteral("\"exportVersion\" is missing or not an integer"), Fault::incomplete);
        m_sawVersion = true;
    } else if (m_key == exportedAtKey) {
        if (!value->isString())
            return fail(QStringLiteral("\"exportedAt\" is missing or not a string"), Fault::incomplete);
        m_sawExportedAt = true;
    }
    return true;
}

bool ExportFileReader::handleElement(Mode mode, const QByteArray& raw, QList<QJsonObject>& payloads) {
    // Counted in every mode and before decoding, because read() measures its slices by m_prompts;
    // a prompt that then fails to decode is included.
    if (m_list == List::prompts)
        ++m_prompts;
    if (mode == Mode::skip)
        return true;
    QString error;
    const std::optional<QJsonValue> value = parseValue(raw, &error);
    if (!value)
        return fail(error, Fault::damagedEntry);
    QString reason;
    if (m_list == List::collections) {
        if (!PromptCollection::fromJson(*value, &reason))
            return fail(QStringLiteral("a collection does not decode (%1)").arg(reason), Fault::damagedEntry);
        return true;
    }
    const std::optional<Prompt> prompt = Prompt::fromJson(*value, &reason);
    if (!prompt)
        return fail(QStringLiteral("a prompt does not decode (%1)").arg(reason), Fault::damagedEntry);
    if (mode == Mode::payloads)
        payloads.append(prompt->fullPayload());
    return true;
}

// Members may come in any order, so a missing one is known only after the closing brace. m_pos is
// kept when the buffer goes, so bytesRead() still holds the total.
bool ExportFileReader::finish() {
    if (!m_sawVersion)
        return fail(QStringLiteral("\"exportVersion\" is missing or not an integer"), Fault::incomplete);
    if (!m_sawExportedAt)
        return fail(QStringLiteral("\"exportedAt\" is missing or not a string"), Fault::incomplete);
    if (!m_sawPrompts)
        return fail(QStringLiteral("\"prompts\" is missing or not a list"), Fault::incomplete);
    if (!m_sawCollections)
        return fail(QStringLiteral("\"collections\" is missing or not a list"), Fault::incomplete);
    m_state = State::done;
    m_buffer = QByteArray();
    m_file.reset();
    return true;
}

// Looks for the end of the file again, to tell a file cut short from a wrong character. If that
// read itself fails, peek() records the fault and the fail() below changes nothing.
bool ExportFileReader::unexpected() {
    if (m_state == State::failed)
        return false;
    if (peek() == -1)
        return fail(QStringLiteral("not a library export (the file ends too early)"), Fault::cutShort);
    return fail(QStringLiteral("not a library export (unexpected character at byte %1)").arg(bytesRead()),
                Fault::notExport);
}

// Returns false so that callers can record a failure and leave in one statement. Only the first
// call counts, so a later one cannot overwrite the real cause.
bool ExportFileReader::fail(const QString& reason, Fault fault) {
    if (m_state != State::failed) {
        m_error = reason;
        m_problem = problemWords(fault);
        m_state = State::failed;
        m_buffer = QByteArray();
        m_file.reset();
    }
    return false;
}

} // namespace cadrel::core
