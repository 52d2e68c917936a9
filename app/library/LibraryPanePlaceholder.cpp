#include "app/library/LibraryPanePlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace cadrel::app {

LibraryPanePlaceholder::LibraryPanePlaceholder(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent), m_title(new QLabel(this)), m_message(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setSpacing(10);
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
        l->setMaximumWidth(420);
        layout->addWidget(l, 0, Qt::AlignCenter);
    }
    m_message->setForegroundRole(QPalette::PlaceholderText);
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
