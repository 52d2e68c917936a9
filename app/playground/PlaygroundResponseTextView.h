#pragma once

#include "app/outputs/OutputsServices.h"
#include "core/models/OutputType.h"

#include <QWidget>

class QVBoxLayout;

namespace cadrel::theme {
class LongTextEdit;
}

namespace cadrel::app {

class CodeBlockView;
class MarkdownOutputView;

// Draws a run's response text with the sample-output renderers, chosen by the loaded prompt's
// output type: Markdown rendered (with its source tab), JSON and code in a code panel ("json",
// "plaintext"), anything else as plain selectable text. A streamed response updates the view in
// place; a new output type builds a new view.
class PlaygroundResponseTextView : public QWidget {
    Q_OBJECT

public:
    explicit PlaygroundResponseTextView(OutputsServices outputs, QWidget* parent = nullptr);

    void show(core::OutputType type, const QString& text);
    QString text() const { return m_text; }

    MarkdownOutputView* markdown() const { return m_markdown; }
    CodeBlockView* code() const { return m_code; }
    // The plain text view; its text() is the response as it came, without display-only breaks.
    theme::LongTextEdit* plain() const { return m_plain; }

private:
    enum class Kind { plain, markdown, json, code };
    static Kind kindOf(core::OutputType type);
    void build(Kind kind);
    void appendPlain(QStringView tail);

    OutputsServices m_outputs;
    QVBoxLayout* m_layout;
    std::optional<Kind> m_kind;
    QString m_text;
    theme::LongTextEdit* m_plain = nullptr;
    MarkdownOutputView* m_markdown = nullptr;
    CodeBlockView* m_code = nullptr;
};

} // namespace cadrel::app
