/*
 * Draws a button whose title is cut to fit its width. m_title holds the title as typed, while
 * text() holds it with each "&" doubled; the frame is measured with text(), and painting and the
 * tooltip use m_title. setTitle() and resizeEvent() both end in followFit(), which picks the
 * tooltip for the current fit.
 */
#include "app/stitches/StitchTitleButton.h"

#include "theme/PlainToolTip.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace cadrel::app {

namespace {

const QString idleToolTip = QStringLiteral("Double-click to edit");

// A title is shown as it is typed: "&" is no mnemonic.
QString buttonText(const QString& text) {
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

StitchTitleButton::StitchTitleButton(QWidget* parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(idleToolTip);
}

void StitchTitleButton::setTitle(const QString& title) {
    m_title = title;
    setText(buttonText(title));
    followFit();
}

QSize StitchTitleButton::minimumSizeHint() const {
    const QString whole = text();
    // What the style adds around the text is the size hint less the text's own width: a hint of
    // 100 with a text of 70 leaves a frame of 30.
    const int frame = sizeHint().width() - fontMetrics().size(Qt::TextShowMnemonic, whole).width();
    return {frame + fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), sizeHint().height()};
}

int StitchTitleButton::textRoom() const {
    const int frame = sizeHint().width() - fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    return std::max(0, width() - frame);
}

void StitchTitleButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Shorten first, then double each "&": the other order could cut a doubled pair in half.
    option.text = buttonText(fontMetrics().elidedText(m_title, Qt::ElideRight, textRoom()));
    painter.drawControl(QStyle::CE_PushButton, option);
}

void StitchTitleButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    followFit();
}

// The tooltip gives the whole title while it is shortened.
void StitchTitleButton::followFit() {
    const bool fits = fontMetrics().horizontalAdvance(m_title) <= textRoom();
    setToolTip(fits ? idleToolTip : theme::plainToolTip(m_title));
}

} // namespace cadrel::app
