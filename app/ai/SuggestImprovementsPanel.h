#pragma once

#include "core/ai/SuggestImprovementsResult.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace cadrel::theme {
class LongTextEdit;
}

namespace cadrel::app {

// The card under a prompt body that shows the service's review of it: the issues found, the
// suggestions and a rewritten text, which can be copied or handed to the embedding view. It only
// shows what it is given: it never hides itself (dismissRequested asks the embedding view to
// remove it) and never changes the prompt (applyRequested hands the text over).
class SuggestImprovementsPanel : public QWidget {
    Q_OBJECT

public:
    // `cached` shows the "cached" badge; the embedding views pass the answer's own flag.
    SuggestImprovementsPanel(const core::SuggestImprovementsResult& result, bool cached,
                             const QString& originalPrompt, QWidget* parent = nullptr);

    // "Copied!" shows for 2 seconds after each copy.
    bool copied() const { return m_copied; }

    QToolButton* closeButton() const { return m_close; }
    // Null without a rewritten text.
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* applyButton() const { return m_apply; }
    theme::LongTextEdit* improvedText() const { return m_improvedText; }

    // Copies the rewritten text to the clipboard as plain text.
    void copyImproved();

signals:
    // The rewritten text exactly as received.
    void applyRequested(const QString& improved);
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader(bool cached, const std::optional<QString>& remaining);
    QWidget* noChangesCallout();
    QWidget* listSection(const QString& objectName, const QString& title, const QStringList& items,
                         const QColor& accent);
    QWidget* improvedBlock(const QString& improved, bool identical);
    void restyle();
    void showCopyState();
    void fitImprovedHeight();

    QWidget* m_header = nullptr;
    QToolButton* m_close = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_apply = nullptr;
    theme::LongTextEdit* m_improvedText = nullptr;
    QString m_improved;
    bool m_copied = false;
};

} // namespace cadrel::app
