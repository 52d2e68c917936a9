#pragma once

#include "core/output/OutputNormalizer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>

namespace cadrel::core {

// The links of an output as their view keeps them. Ten thousand links as records of five strings
// cost many times their text; here an address is a place in the stored text it was read from
// (shared, not copied), or, when it was written otherwise there (escaped, or completed with a
// scheme), a place in one UTF-8 text of such addresses. The few links that carry more than an
// address (a title, a picture...) are kept whole apart. at() makes a link's record when its card
// is built.
class LinkList {
public:
    LinkList() = default;
    // A list whose addresses may be places in `source` (appendSlice).
    explicit LinkList(QString source) : m_source(std::move(source)) {}
    LinkList(const QList<OutputNormalizer::LinkItem>& items);
    LinkList(std::initializer_list<OutputNormalizer::LinkItem> items);

    void append(const OutputNormalizer::LinkItem& item);
    void append(QStringView url);
    // An address that is the source's `length` characters from `start`.
    void appendSlice(qsizetype start, qsizetype length);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QString url(qsizetype index) const;
    OutputNormalizer::LinkItem at(qsizetype index) const;
    QList<OutputNormalizer::LinkItem> toList() const;

    // The same links, however each one is kept.
    friend bool operator==(const LinkList& a, const LinkList& b);

private:
    // start >= 0: the source's characters from there; start < 0: the UTF-8 bytes from -start - 1.
    struct Entry {
        qint32 start;
        qint32 length;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    void appendOwned(QStringView url);

    QString m_source;
    QList<Entry> m_entries;
    QByteArray m_owned;
    // The links with more than an address, by index.
    QHash<qsizetype, OutputNormalizer::LinkItem> m_more;
};

} // namespace cadrel::core
