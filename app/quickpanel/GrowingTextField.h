#pragma once

#include <QPlainTextEdit>

namespace cadrel::app {

// A text field that wraps and grows from one to `maxLines` lines as the text does (then scrolls).
// Return submits; Alt+Return starts a new line.
class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextField(int maxLines = 4, QWidget* parent = nullptr);

    // The text as typed or pasted: toPlainText() would give no-break spaces as spaces and line
    // separators as line feeds, and the filled prompt would not be what the user entered.
    QString text() const;
    void setText(const QString& text);
    int visibleLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    int m_maxLines;
};

} // namespace cadrel::app
