#include "core/output/LinkList.h"

namespace cadrel::core {

using OutputNormalizer::LinkItem;

namespace {

// UTF-8 cannot hold a lone surrogate; an address with one is kept whole.
bool hasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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
    if (item.title || item.description || item.image || item.favicon || hasLoneSurrogate(item.url))
        m_more.insert(size(), item);
    appendAddress(item.url);
}

void LinkList::append(QStringView url) {
    if (hasLoneSurrogate(url)) {
        append(LinkItem{url.toString(), {}, {}, {}, {}});
        return;
    }
    appendAddress(url);
}

void LinkList::appendAddress(QStringView url) {
    m_urls.append(url.toUtf8());
    m_ends.append(m_urls.size());
}

QString LinkList::url(qsizetype index) const {
    if (const auto found = m_more.constFind(index); found != m_more.constEnd())
        return found->url;
    const qsizetype start = index == 0 ? 0 : m_ends.at(index - 1);
    return QString::fromUtf8(QByteArrayView(m_urls).sliced(start, m_ends.at(index) - start));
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

} // namespace cadrel::core
