#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <initializer_list>

namespace cadrel::core {

// How large what the user creates may be, named once. Every way a prompt is made (the share
// program, an import, the editor) keeps within promptBytes, and the service client reads back a
// record of any size they allow, so whatever was saved can be read again.
struct ContentLimits {
    // The most text one prompt may hold, in UTF-8: its title, description, body and sample output
    // together.
    static constexpr qint64 promptBytes = 64LL * 1024 * 1024;
    // Room in a record written as JSON for its own fields (ids, dates, tags, names).
    static constexpr qint64 recordFieldBytes = 1024 * 1024;
    // The most a record holding `textBytes` of text takes written as JSON (an answer of the service,
    // an entry of an export): a byte of text takes at most six (a control character is written
    // "\u0001"), plus the record's own fields.
    static constexpr qint64 recordJsonBytes(qint64 textBytes) { return 6 * textBytes + 1024 * 1024; }
    // One prompt's record at the limit.
    static constexpr qint64 promptRecordJsonBytes = 6 * promptBytes + recordFieldBytes;
    // What an answer holding many records (a page of the feed, a list) may take. A prompt near the
    // limit does not fit in one: the feed names records, and each is read on its own.
    static constexpr qint64 pageJsonBytes = 32LL * 1024 * 1024;

    // The UTF-8 size of the texts together, counted without converting them.
    static qint64 utf8Bytes(std::initializer_list<QStringView> texts);
    static bool fitPrompt(std::initializer_list<QStringView> texts) {
        return utf8Bytes(texts) <= promptBytes;
    }
    // "64 MB"
    static QString promptSizeText();
};

static_assert(ContentLimits::recordJsonBytes(ContentLimits::promptBytes) ==
              ContentLimits::promptRecordJsonBytes);

} // namespace cadrel::core
