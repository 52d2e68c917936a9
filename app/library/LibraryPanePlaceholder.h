#pragma once

#include <QWidget>

class QLabel;

namespace cadrel::app {

// A plain stand-in for a part of the library window whose own view is not part of this build
// (prompt detail, editor, stitches, playground, AI tools, templates, import and export).
class LibraryPanePlaceholder : public QWidget {
    Q_OBJECT

public:
    LibraryPanePlaceholder(const QString& title, const QString& message, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& message);
    QString title() const;
    QString message() const;

private:
    QLabel* m_title;
    QLabel* m_message;
};

} // namespace cadrel::app
