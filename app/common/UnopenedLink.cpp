/*
 * Builds and opens a small dialog that shows an address as text when it could not be opened. The
 * URL is first split into a message and the text to show; the address view's height is then
 * estimated from the text's width, before any layout has run. The caller gets the dialog back but
 * must not keep a plain pointer to it past its closing.
 */
#include "app/common/UnopenedLink.h"

#include "theme/LongTextEdit.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace cadrel::app {

namespace {

constexpr int kBoxWidth = 440;
// Beyond this many lines the address scrolls.
constexpr int kMostLines = 4;

std::pair<QString, QString> parts(const QUrl& url) {
    // For mail only the path is shown, so "mailto:a@b?subject=x" reads "a@b"; other addresses
    // appear whole and percent-encoded.
    if (url.scheme() == QLatin1String("mailto"))
        return {QStringLiteral("No e-mail program could be opened. Write to:"), url.path()};
    return {QStringLiteral("No web browser could be opened. The page is at:"),
            url.toString(QUrl::FullyEncoded)};
}

} // namespace

QDialog* UnopenedLink::show(const QUrl& url, QWidget* parent) {
    const auto [message, address] = parts(url);
    auto* box = new QDialog(parent);
    box->setObjectName(QStringLiteral("unopenedLink"));
    box->setWindowTitle(QStringLiteral("Couldn't Open Link"));
    box->setAttribute(Qt::WA_DeleteOnClose);

    auto* icon = new QLabel(box);
    const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    icon->setPixmap(box->style()
                        ->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, box)
                        .pixmap(iconSize, iconSize, QIcon::Normal, QIcon::On));
    auto* said = new QLabel(message, box);
    said->setObjectName(QStringLiteral("message"));
    said->setTextFormat(Qt::PlainText);
    said->setWordWrap(true);

    // An address has no word breaks to speak of: broken at any character it fills each line, where a
    // break after "?" or "/" alone would look like its end. It never widens the box.
    auto* shown = new theme::LongTextEdit(box);
    shown->setObjectName(QStringLiteral("address"));
    shown->setReadOnly(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setWordWrapMode(QTextOption::WrapAnywhere);
    shown->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shown->setText(address);
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QFontMetrics metrics = shown->fontMetrics();
    // Twice the icon's size is a rough allowance for the icon column, margins and spacing.
    const int roughWidth = kBoxWidth - 2 * iconSize;
    // With a 32 pixel icon the rough width is 376, so 900 pixels of text give 900 / 376 + 1 = 3
    // lines. Only the first 4 * 376 characters are measured, which bounds the work for a huge
    // address.
    const int lines = std::clamp(
        metrics.horizontalAdvance(address.left(kMostLines * roughWidth)) / std::max(1, roughWidth) + 1, 1,
        kMostLines);
    // Frame and document margin count at top and bottom; without them the last line would be cut.
    const int margins = 2 * (shown->frameWidth() + int(shown->document()->documentMargin())) + 4;
    shown->setFixedHeight(lines * metrics.lineSpacing() + margins);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);

    auto* grid = new QGridLayout(box);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(said, 0, 1);
    grid->addWidget(shown, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    box->setFixedWidth(kBoxWidth);
    // Return then closes the box at once, rather than the keyboard starting in the address.
    ok->setFocus();
    box->open();
    return box;
}

} // namespace cadrel::app
