/*
 * Keeps the rows of an image list apart by address and tells the user what is wrong with each.
 * Addresses are compared through key(), so two that differ only in letter case or surrounding
 * white space count as the same image. Bulk text is cut into pieces that pass one by one through
 * addURL, which also drops repeats within the same text. Removing and locating a row go by id
 * instead, because several rows may hold the same address.
 */
#include "app/output-editing/ImageListRules.h"

#include "core/models/TextRules.h"
#include "core/output/OutputText.h"

#include <QSet>
#include <QUrl>

namespace cadrel::app::ImageListRules {

namespace {

bool isBulkSeparator(QChar c) {
    return c == u',' || c.isSpace() || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

QString key(const QString& url) {
    return core::OutputText::trimWhitespaceAndNewlines(url).toLower();
}

bool isValidImageURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<qsizetype> indexOfURL(const Images& images, const QString& url) {
    const QString wanted = key(url);
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (key(images[i].url) == wanted)
            return i;
    }
    return std::nullopt;
}

void addURL(Images& images, const QString& url) {
    if (key(url).isEmpty() || indexOfURL(images, url))
        return;
    core::ImageDraft draft;
    // The row keeps the address as given; the lowercased key serves comparison only, since letter
    // case in a path can matter to the server.
    draft.url = url;
    images.append(draft);
}

void addBulkURLs(Images& images, QString& bulkText) {
    QStringList pieces;
    QString current;
    for (const QChar c : bulkText) {
        if (isBulkSeparator(c)) {
            pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no separator behind it, so it is added here. "a, b" gives "a", "" and
    // "b", and the empty one is dropped below.
    pieces << current;
    QStringList kept;
    for (const QString& piece : pieces) {
        const QString trimmed = core::TextRules::trimHorizontal(piece);
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    if (kept.isEmpty())
        return;
    for (const QString& piece : kept)
        addURL(images, piece);
    // Reached also when each piece was already listed, so the text can empty without a row being
    // added.
    bulkText.clear();
}

QStringList duplicateKeys(const Images& images) {
    QSet<QString> seen;
    QStringList result;
    for (const core::ImageDraft& image : images) {
        const QString k = key(image.url);
        if (k.isEmpty())
            continue;
        // The first row with a key only marks it as seen; later ones report it, so an address
        // listed three times appears twice in the result.
        if (seen.contains(k))
            result << k;
        else
            seen.insert(k);
    }
    return result;
}

void dedupe(Images& images) {
    QSet<QString> seen;
    Images kept;
    for (const core::ImageDraft& image : images) {
        const QString k = key(image.url);
        if (k.isEmpty()) {
            // Rows without an address are not duplicates of one another, so they all stay.
            kept << image;
        } else if (!seen.contains(k)) {
            seen.insert(k);
            kept << image;
        }
    }
    images = kept;
}

// Swaps two rows and leaves those between in place, so it shifts a row only for a step of 1 or -1.
// A target outside the list changes nothing.
void move(Images& images, qsizetype index, int step) {
    const qsizetype target = index + step;
    if (index < 0 || index >= images.size() || target < 0 || target >= images.size())
        return;
    images.swapItemsAt(index, target);
}

void remove(Images& images, const core::ImageDraft& image) {
    images.removeIf([&](const core::ImageDraft& row) { return row.id == image.id; });
}

std::optional<Badge> badge(const Images& images, const QString& url, qsizetype index) {
    const QString trimmed = core::TextRules::trimHorizontal(url);
    if (trimmed.isEmpty())
        return Badge{QStringLiteral("Empty"), BadgeTone::orange};
    if (!isValidImageURL(trimmed))
        return Badge{QStringLiteral("Invalid"), BadgeTone::red};
    // The first row with the address is the good one: with the same address in rows 0 and 2, row 0
    // gets no badge and row 2 is the duplicate. This needs url to be the address of row index.
    const std::optional<qsizetype> first = indexOfURL(images, trimmed);
    if (first && *first == index)
        return std::nullopt;
    return Badge{QStringLiteral("Duplicate"), BadgeTone::orange};
}

qsizetype indexOf(const Images& images, const core::ImageDraft& image) {
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (images[i].id == image.id)
            return i;
    }
    return 0;
}

} // namespace cadrel::app::ImageListRules
