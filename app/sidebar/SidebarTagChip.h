#pragma once

#include <QAbstractButton>

namespace cadrel::app {

// A tag of the sidebar as a small "#tag" button; filled blue while it is the active search.
class SidebarTagChip : public QAbstractButton {
    Q_OBJECT

public:
    SidebarTagChip(const QString& tag, bool active, QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }
    bool isActive() const { return m_active; }

    QSize sizeHint() const override;

signals:
    // Clicked, active or not; the argument has no "#".
    void tagTapped(const QString& tag);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tag;
    bool m_active;
};

} // namespace cadrel::app
