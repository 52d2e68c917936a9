#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace cadrel::theme {

class InlineFlowLayout;

// A prompt body with its {{variable}} placeholders drawn as chips, wrapping like a paragraph.
class PromptTextView : public QWidget {
    Q_OBJECT
public:
    // A literal run, or a placeholder's name (trimmed of spaces and tabs).
    struct Piece {
        bool isVariable;
        QString text;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // Two opening braces, one or more characters other than a closing brace, two closing braces
    // make a placeholder; the text between placeholders makes literal runs (never empty ones).
    static QList<Piece> pieces(const QString& text);

    explicit PromptTextView(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // The widget showing each piece, in text order.
    QList<QWidget*> pieceWidgets() const;

private:
    void rebuild();

    QString m_text;
    InlineFlowLayout* m_layout;
};

} // namespace cadrel::theme
