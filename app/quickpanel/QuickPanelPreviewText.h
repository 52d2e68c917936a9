#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace cadrel::app {

// The few lines of a prompt's text that the Quick Panel shows under its selected row: the text as
// one run (each line end, CR LF included, one blank), wrapped at word boundaries where it has them
// and anywhere in a word longer than a line, the last line shown ending in an ellipsis when more
// text follows. Give it only the start of a long text: it lays out all it is given.
class QuickPanelPreviewText {
public:
    static QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines);
};

} // namespace cadrel::app
