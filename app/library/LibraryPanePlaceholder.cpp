#include "app/library/LibraryPanePlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::app {

LibraryPanePlaceholder::LibraryPanePlaceholder(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(this)), m_message(new QLabel(this)) {
    // The labels take the column's width and centre their text: a wrapped label given an alignment
    // in its layout is sized for one line and cut off.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addStretch(1);
    QFont f = m_title->font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    m_title->setFont(f);
    m_title->setObjectName(QStringLiteral("title"));
    m_message->setObjectName(QStringLiteral("message"));
    for (QLabel* l : {m_title, m_message}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    }
    layout->addStretch(1);
    m_message->setForegroundRole(QPalette::PlaceholderText);
    // The message may be a whole prompt: it takes the height the column has, never asks for more,
    // or a long one would make the column (and the window) taller than the screen.
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setTexts(title, message);
}

void LibraryPanePlaceholder::setTexts(const QString& title, const QString& message) {
    m_title->setText(title);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QString LibraryPanePlaceholder::title() const {
    return m_title->text();
}
QString LibraryPanePlaceholder::message() const {
    return m_message->text();
}

} // namespace cadrel::app
