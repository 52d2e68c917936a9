#pragma once

#include <QByteArray>
#include <QString>

namespace cadrel::core {

// A text attribute that keeps the UTF-8 bytes read from the store until it is first read. Listing
// a large library reads every prompt body; most are never shown, so they are neither decoded nor
// held twice as large in memory until someone asks for them.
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

    const QString& text() const {
        if (!m_decoded) {
            m_text = QString::fromUtf8(m_utf8);
            m_utf8 = QByteArray();
            m_decoded = true;
        }
        return m_text;
    }
    operator const QString&() const { return text(); }

    friend bool operator==(const LazyText& a, const LazyText& b) { return a.text() == b.text(); }
    friend bool operator==(const LazyText& a, const QString& b) { return a.text() == b; }

private:
    mutable QString m_text;
    mutable QByteArray m_utf8;
    mutable bool m_decoded = true;
};

} // namespace cadrel::core
