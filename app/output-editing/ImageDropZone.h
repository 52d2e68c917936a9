#pragma once

#include <QFrame>

class QMimeData;

namespace cadrel::app {

// The image list editor's drop zone: focusable by a click, takes Ctrl+V while focused, accepts
// dropped files and images, and draws a dashed border that turns indigo while it is active
// (focused or under a drag).
class ImageDropZone : public QFrame {
    Q_OBJECT
public:
    explicit ImageDropZone(QWidget* parent = nullptr);

    bool isActive() const { return m_dropTargeted || hasFocus(); }
    bool isDropTargeted() const { return m_dropTargeted; }

signals:
    void pasteRequested();
    void dropped(const QMimeData* data);
    void activeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setDropTargeted(bool targeted);

    bool m_dropTargeted = false;
};

} // namespace cadrel::app
