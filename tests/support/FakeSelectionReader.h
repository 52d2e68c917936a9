/*
 * Returns a string that the test sets as the selected text, so no real selection on the desktop is
 * needed.
 */
#pragma once

#include "app/platform/SelectionReader.h"

namespace cadrel::test {

class FakeSelectionReader : public app::SelectionReader {
public:
    explicit FakeSelectionReader(QString text = {}) : m_text(std::move(text)) {}

    QString selectedText() const override { return m_text; }
    void setSelectedText(const QString& text) { m_text = text; }

private:
    QString m_text;
};

} // namespace cadrel::test
