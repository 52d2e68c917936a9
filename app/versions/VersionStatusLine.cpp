/*
 * Puts a busy bar before a wrapping message and sets both in one call, with the label itself
 * holding the message that is read back.
 */
#include "app/versions/VersionStatusLine.h"

#include "app/versions/VersionStyle.h"
#include "theme/SystemColors.h"
#include "theme/TextStyles.h"
#include "theme/ThemeBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace cadrel::app {

VersionStatusLine::VersionStatusLine(QWidget* parent)
    : QWidget(parent), m_spinner(new QProgressBar),
      m_message(VersionStyle::plainLabel({}, theme::TextStyles::systemFont(13))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A range from 0 to 0 puts QProgressBar in its busy state, which shows activity without a
    // percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 6);
    layout->addWidget(m_spinner);
    m_message->setWordWrap(true);
    layout->addWidget(m_message, 1);
    theme::ThemeBinding::bindColor(this, m_message, QPalette::WindowText,
                                   &theme::SystemColors::secondaryLabel);
}

void VersionStatusLine::setStatus(const QString& message, bool spinner) {
    m_message->setText(message);
    // A hidden bar takes no room in the layout, so the message then starts at the left edge.
    m_spinner->setVisible(spinner);
}

QString VersionStatusLine::message() const {
    return m_message->text();
}

} // namespace cadrel::app
