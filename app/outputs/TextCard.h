#pragma once

#include "app/outputs/OutputCard.h"

#include <QString>

namespace cadrel::app {

class AutoHeightTextView;

// A plain text, selectable, on a rounded surface card; line breaks stay line breaks.
class TextCard : public OutputCard {
    Q_OBJECT
public:
    TextCard(const QString& text, int padding, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    AutoHeightTextView* textView() const { return m_text; }

protected:
private:
    AutoHeightTextView* m_text;
};

} // namespace cadrel::app
