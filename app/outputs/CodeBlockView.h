#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace cadrel::app {

class CopyConfirmation;

// Code or other preformatted text in a dark panel that stays dark in both appearances: a header
// with the language and a Copy button (its "Copied" confirmation lasts 1.5 s), then the code,
// unwrapped and selectable, scrolling sideways. The panel is as tall as its code.
class CodeBlockView : public QWidget {
    Q_OBJECT
public:
    CodeBlockView(const QString& language, const QString& code, QWidget* parent = nullptr);

    void setCode(const QString& language, const QString& code);
    QString language() const;
    QString code() const { return m_code; }
    bool isCopied() const;
    QToolButton* copyButton() const { return m_copy; }

    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCopied(bool copied);
    void fitHeight();

    QString m_code;
    QLabel* m_language;
    QToolButton* m_copy;
    QPlainTextEdit* m_text;
    CopyConfirmation* m_confirmation;
};

} // namespace cadrel::app
