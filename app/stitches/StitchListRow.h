#pragma once

#include "core/models/StitchSummary.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace cadrel::app {

class StitchIconTile;

// One stitch of the list: icon, title ("Untitled stitch" for an empty one), summary line, and a
// delete button while the pointer is over the row.
class StitchListRow : public QWidget {
    Q_OBJECT

public:
    StitchListRow(const core::StitchSummary& stitch, bool active, QWidget* parent = nullptr);

    qint64 stitchId() const { return m_id; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* deleteButton() const { return m_delete; }
    bool isHovering() const { return m_hovering; }

signals:
    void selected();
    void deleteRequested();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool on);

    qint64 m_id;
    bool m_active;
    bool m_hovering = false;
    StitchIconTile* m_icon;
    QLabel* m_title;
    QLabel* m_summary;
    QPushButton* m_delete;
};

} // namespace cadrel::app
