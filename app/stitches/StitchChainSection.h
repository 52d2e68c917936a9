#pragma once

#include "core/models/StitchPromptPreview.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace cadrel::app {

class ChainRow;

// "Chain": one row per member in chain order and an add button, or the dashed empty state. The
// rows only report what was clicked; the stitch detail sends every change to the service.
class StitchChainSection : public QWidget {
    Q_OBJECT

public:
    explicit StitchChainSection(QWidget* parent = nullptr);

    void showChain(const QList<core::StitchPromptPreview>& members, const QHash<QString, QString>& values);
    // Previews follow the values as they are typed.
    void showValues(const QHash<QString, QString>& values);
    void showCopied(std::optional<qsizetype> index);
    QList<ChainRow*> rows() const { return m_rows; }

signals:
    void addRequested();
    void moveRequested(qsizetype index, int step);
    void removeRequested(qsizetype index);
    void copyRequested(qsizetype index);

private:
    QList<core::StitchPromptPreview> m_members;
    QVBoxLayout* m_list;
    QWidget* m_empty;
    QWidget* m_add;
    QList<ChainRow*> m_rows;
};

} // namespace cadrel::app
