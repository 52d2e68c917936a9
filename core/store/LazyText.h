#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>

namespace cadrel::core {

// Where a stored text that was let go of is read back from (the store's file).
class LazyTextSource {
public:
    virtual ~LazyTextSource() = default;
    // The text's UTF-8 bytes; null when it cannot be read.
    virtual QByteArray read(qint64 rowId) const = 0;
};

// A text attribute that keeps the UTF-8 bytes read from the store until it is first read. Listing
// a large library reads every prompt body; most are never shown, so they are neither decoded nor
// held twice as large in memory until someone asks for them. A text the store can read back may
// also leave memory altogether once its bytes were handed over (utf8()), and is read again from the
// store when it is next asked for.
class LazyText {
public:
    LazyText() = default;
    LazyText(QString text) : m_text(std::move(text)) {}
    LazyText(const char* text) : m_text(QString::fromUtf8(text)) {}

    static LazyText fromUtf8(QByteArray bytes) {
        LazyText lazy;
        lazy.m_utf8 = std::move(bytes);
        lazy.m_decoded = false;
        return lazy;
    }

    // A text still in the store only: read (and kept) when first asked for, once a source is set.
    static LazyText stored() {
        LazyText lazy;
        lazy.m_decoded = false;
        lazy.m_released = true;
        return lazy;
    }

    // Whether the text is held in memory (rather than read from the store when asked for).
    bool inMemory() const { return !m_released; }
    // Whether the text is still the one the store holds: read from it (or let go of) and not
    // decoded since, so not set either. Saving a change of other attributes may leave it alone.
    bool asStored() const { return !m_decoded; }

    // Lets the bytes not yet decoded be read back from the source (at the row) once handed over.
    void setSource(std::shared_ptr<const LazyTextSource> source, qint64 rowId) {
        m_source = std::move(source);
        m_rowId = rowId;
    }

    // A text that cannot be read back reads as empty, but is not taken as that: it stays as
    // stored (a save leaves the row's text alone), readable() says so, and the next read tries
    // the store again.
    const QString& text() const {
        if (!m_decoded) {
            QByteArray bytes = m_released ? readBack() : std::exchange(m_utf8, QByteArray());
            if (m_released && bytes.isNull())
                return unreadable();
            m_text = QString::fromUtf8(bytes);
            m_decoded = true;
            m_released = false;
        }
        return m_text;
    }
    operator const QString&() const { return text(); }
    // Whether the text can be had: false while it is only in the store and cannot be read from it.
    bool readable() const {
        text();
        return m_decoded;
    }

    // The text as UTF-8 without decoding it. A text not decoded yet that its source can read back
    // is not kept (unless keep() asked for that): it stays out of memory until it is next asked for.
    QByteArray utf8() const {
        if (m_decoded)
            return m_text.toUtf8();
        if (m_released)
            return readBack();
        if (!m_source || m_kept)
            return m_utf8;
        m_released = true;
        return std::exchange(m_utf8, QByteArray());
    }

    // Holds the bytes in memory from now on, read back first if they had left, still undecoded: for
    // a text about to be read more than once. One that cannot be read back is left to be tried again.
    void keep() const {
        if (m_released) {
            QByteArray bytes = readBack();
            if (bytes.isNull())
                return;
            m_utf8 = std::move(bytes);
            m_released = false;
        }
        m_kept = true;
    }

    // A text that cannot be read equals nothing, so setting any value replaces it.
    friend bool operator==(const LazyText& a, const LazyText& b) {
        return a.readable() && b.readable() && a.text() == b.text();
    }
    friend bool operator==(const LazyText& a, const QString& b) { return a.readable() && a.text() == b; }

private:
    static const QString& unreadable() {
        static const QString none;
        return none;
    }
    QByteArray readBack() const { return m_source ? m_source->read(m_rowId) : QByteArray(); }

    mutable QString m_text;
    mutable QByteArray m_utf8;
    std::shared_ptr<const LazyTextSource> m_source;
    qint64 m_rowId = 0;
    mutable bool m_decoded = true;
    mutable bool m_released = false; // the bytes left memory; the source holds them
    mutable bool m_kept = false;     // utf8() hands the bytes over without letting go of them
};

} // namespace cadrel::core
