#pragma once

#include <QAbstractButton>

namespace cadrel::app {

// A tag of the sidebar as a small "#tag" button; filled blue while it is the active search. A tag
// wider than the sidebar ends in "…" and its tooltip names it whole.
class SidebarTagChip : public QAbstractButton {
    Q_OBJECT

public:
    SidebarTagChip(const QString& tag, bool active, QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }
    bool isActive() const { return m_active; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label as drawn: "#tag", ending in "…" when the chip is narrower than the whole of it.
    QString shownText() const;
    bool isShortened() const;

signals:
    // Clicked, active or not; the argument has no "#".
    void tagTapped(const QString& tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The start of the label that is measured and elided.
    QString measured() const;
    void updateToolTip();

    QString m_tag;
    bool m_active;
};

} // namespace cadrel::app
