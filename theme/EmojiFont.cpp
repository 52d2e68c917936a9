#include "theme/EmojiFont.h"

#include "theme/TextStyles.h"

#include <QFontInfo>
#include <QStringList>

namespace cadrel::theme::EmojiFont {

// A family list is tried name by name and an alias in it ("Sans Serif") is passed over, so the
// system font goes in by the family it resolves to.
QFont forEmoji(int pixelSize) {
    QFont font = TextStyles::systemFont(pixelSize);
    font.setFamilies(QStringList{QString::fromLatin1(colorFamily), QFontInfo(font).family()});
    return font;
}

QFont withColorEmoji(QFont font) {
    font.setFamilies(QStringList{QFontInfo(font).family(), QString::fromLatin1(colorFamily)});
    return font;
}

} // namespace cadrel::theme::EmojiFont
