/*
 * Keeps each link's address as a start and a length, and builds the string or record again on
 * request. Links that carry more than an address, or whose address cannot be kept as a place, sit
 * in a side table that url() and at() look in first. Each append adds exactly one entry, so an
 * index means the same link in both.
 */
#include "core/output/LinkList.h"

#include <limits>

namespace cadrel::core {

using OutputNormalizer::LinkItem;

namespace {

constexpr qsizetype kMaxPlace = std::numeric_limits<qint32>::max();

// UTF-8 cannot hold a lone surrogate; an address with one is kept whole.
bool hasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A proper pair is stepped over as one; a surrogate that gets past this test has no
        // partner.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

LinkList::LinkList(const QList<LinkItem>& items) {
    for (const LinkItem& item : items)
        append(item);
}

LinkList::LinkList(std::initializer_list<LinkItem> items) {
    for (const LinkItem& item : items)
        append(item);
}

void LinkList::append(const LinkItem& item) {
    // This must come before the entry is added, while size() is still the index the new link will
    // get.
    if (item.title || item.description || item.image || item.favicon || hasLoneSurrogate(item.url))
        m_more.insert(size(), item);
    appendOwned(item.url);
}

void LinkList::append(QStringView url) {
    if (hasLoneSurrogate(url)) {
        append(LinkItem{url.toString(), {}, {}, {}, {}});
        return;
    }
    appendOwned(url);
}

void LinkList::appendSlice(qsizetype start, qsizetype length) {
    if (start + length > kMaxPlace) {
        append(QStringView(m_source).sliced(start, length));
        return;
    }
    m_entries.append(Entry{qint32(start), qint32(length)});
}

void LinkList::appendOwned(QStringView url) {
    const QByteArray utf8 = url.toUtf8();
    if (m_owned.size() + utf8.size() >= kMaxPlace) {
        // Past what a place holds (2 GB of addresses): kept whole instead.
        m_more.insert(size(), LinkItem{url.toString(), {}, {}, {}, {}});
        // The entry only holds the index; readers find the link in the side table before they look
        // here.
        m_entries.append(Entry{-1, 0});
        return;
    }
    // The extra 1 keeps offset 0 apart from the source's 0: with 10 bytes already owned, start is
    // -11, and url() reads from byte 10.
    m_entries.append(Entry{qint32(-m_owned.size() - 1), qint32(utf8.size())});
    m_owned.append(utf8);
}

QString LinkList::url(qsizetype index) const {
    if (const auto found = m_more.constFind(index); found != m_more.constEnd())
        return found->url;
    const Entry entry = m_entries.at(index);
    if (entry.start >= 0)
        return m_source.sliced(entry.start, entry.length);
    return QString::fromUtf8(QByteArrayView(m_owned).sliced(-qsizetype(entry.start) - 1, entry.length));
}

LinkItem LinkList::at(qsizetype index) const {
    if (const auto found = m_more.constFind(index); found != m_more.constEnd())
        return *found;
    return LinkItem{url(index), {}, {}, {}, {}};
}

QList<LinkItem> LinkList::toList() const {
    QList<LinkItem> items;
    items.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        items.append(at(i));
    return items;
}

bool operator==(const LinkList& a, const LinkList& b) {
    if (a.size() != b.size() || a.m_more != b.m_more)
        return false;
    // Equal places in one shared source need no decoding. Otherwise the addresses are compared,
    // since one list may hold a slice where the other owns a copy.
    if (a.m_source.isSharedWith(b.m_source) && a.m_entries == b.m_entries && a.m_owned == b.m_owned)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.url(i) != b.url(i))
            return false;
    return true;
}

} // namespace cadrel::core
