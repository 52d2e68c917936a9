#pragma once

#include "core/output/OutputNormalizer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>

namespace cadrel::core {

// The links of an output as their view keeps them: every address in one UTF-8 text, where each
// ends, and the few links that carry more than an address (a title, a picture...) apart. Ten
// thousand links cost about their addresses' UTF-8 size, not ten thousand strings and records;
// at() makes a link's full record when its card is built.
class LinkList {
public:
    LinkList() = default;
    LinkList(const QList<OutputNormalizer::LinkItem>& items);
    LinkList(std::initializer_list<OutputNormalizer::LinkItem> items);

    void append(const OutputNormalizer::LinkItem& item);
    void append(QStringView url);

    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    QString url(qsizetype index) const;
    OutputNormalizer::LinkItem at(qsizetype index) const;
    QList<OutputNormalizer::LinkItem> toList() const;

    friend bool operator==(const LinkList& a, const LinkList& b) {
        return a.m_urls == b.m_urls && a.m_ends == b.m_ends && a.m_more == b.m_more;
    }

private:
    void appendAddress(QStringView url);

    QByteArray m_urls;
    QList<qsizetype> m_ends;
    // The links with more than an address, by index.
    QHash<qsizetype, OutputNormalizer::LinkItem> m_more;
};

} // namespace cadrel::core
