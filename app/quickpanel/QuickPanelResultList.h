#pragma once

#include <QStringList>
#include <QWidget>

namespace cadrel::app {

class QuickPanelLibrary;
class QuickPanelModel;

// The Quick Panel's ranked results: section headings and one painted row per item, the selected
// row highlighted (a prompt's with a preview of its text). A click acts like Return.
class QuickPanelResultList : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 26;
    static constexpr int rowHeight = 52;
    static constexpr int previewHeight = 48;

    QuickPanelResultList(QuickPanelModel& model, QuickPanelLibrary& library, QWidget* parent = nullptr);

    // The item id at a point of the list; empty where there is none.
    QString itemAt(const QPoint& point);
    // Where the selected row lies; invalid when nothing is selected.
    QRect selectedRect();
    // The selected row with its section's heading above it when it is the section's first row:
    // what is scrolled into view for it. Invalid when nothing is selected.
    QRect selectionWithHeading();
    QSize sizeHint() const override;
    void relayout();
    // The list's height with the preview open on one of its prompts, whichever row is selected: a
    // card sized to it keeps its height while the selection moves.
    int heightWithAPreview();
    // The lines of the selected prompt's preview as last painted.
    const QStringList& shownPreview() const { return m_shownPreview; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Placed {
        QRect rect;
        int section = 0;
        int item = -1; // -1: the section's heading
    };
    QList<Placed> placement();
    void paintRow(QPainter& painter, const QRect& rect, int section, int item);

    QuickPanelModel& m_model;
    QuickPanelLibrary& m_library;
    int m_height = 0;
    QStringList m_shownPreview;
};

} // namespace cadrel::app
