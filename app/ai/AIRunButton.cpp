/*
 * Shows a push button's content through child widgets, a spinner and a label in a row, instead of
 * the button's own text. That text stays empty, so label() and sizeHint() read the children and
 * their layout, and setLoading() switches both children together.
 */
#include "app/ai/AIRunButton.h"

#include "theme/SmallSpinner.h"

#include <QHBoxLayout>
#include <QLabel>

namespace cadrel::app {

AIRunButton::AIRunButton(QString idleText, QString loadingText, QWidget* parent)
    : QPushButton(parent), m_idleText(std::move(idleText)), m_loadingText(std::move(loadingText)) {
    setObjectName(QStringLiteral("aiRunButton"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    m_spinner = new theme::SmallSpinner(Qt::white, this);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    m_label = new QLabel(m_idleText, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_spinner);
    row->addWidget(m_label);
}

void AIRunButton::setLoading(bool loading) {
    m_loading = loading;
    m_spinner->setVisible(loading);
    m_label->setText(loading ? m_loadingText : m_idleText);
    // The spinner and the other text change the width, so the surrounding layout has to ask for
    // sizeHint() again.
    updateGeometry();
}

QString AIRunButton::label() const {
    return m_label->text();
}

QSize AIRunButton::sizeHint() const {
    const QSize content = layout()->sizeHint();
    // The height is at least 28: content 16 high gives 26 and so 28, content 20 high gives 30.
    return {content.width(), std::max(28, content.height() + 10)};
}

} // namespace cadrel::app
