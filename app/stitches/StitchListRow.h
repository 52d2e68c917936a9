#pragma once

#include "core/models/StitchSummary.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace cadrel::app {

class StitchIconTile;

// One stitch of the list: icon, title ("Untitled stitch" for an empty one), summary line, and a
// delete button while the pointer is over the row. A row takes the keyboard focus: Return selects
// it, Delete asks to delete it, Up and Down ask for the row above or below.
class StitchListRow : public QWidget {
    Q_OBJECT

public:
    StitchListRow(const core::StitchSummary& stitch, bool active, QWidget* parent = nullptr);

    qint64 stitchId() const { return m_id; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* deleteButton() const { return m_delete; }
    bool isHovering() const { return m_hovering; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

signals:
    void selected();
    void deleteRequested();
    // Up (-1) or Down (1) was pressed on the focused row.
    void stepRequested(int step);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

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
