#pragma once

#include "app/versions/VersionHistoryModel.h"

#include <QWidget>

class QLabel;

namespace cadrel::theme {
class LineLimitedLabel;
}

namespace cadrel::app {

class FilledButton;
class TintedPill;

// One version in the history's list: badge, LATEST, the delta against the version below, copy and
// restore, then title, note and date, on a card that selects the version when clicked.
class VersionRowCard : public QWidget {
    Q_OBJECT

public:
    VersionRowCard(VersionHistoryModel& model, const VersionHistoryModel::Row& row,
                   QWidget* parent = nullptr);

    qint64 versionId() const { return m_row.id; }
    bool isSelected() const;
    // Applies the model's marks (selection, copied, restoring) and the current appearance.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    VersionHistoryModel& m_model;
    VersionHistoryModel::Row m_row;
    TintedPill* m_badge;
    QLabel* m_latest;
    TintedPill* m_delta;
    FilledButton* m_copy;
    TintedPill* m_current;
    FilledButton* m_restore;
    QLabel* m_title;
    theme::LineLimitedLabel* m_note;
    QLabel* m_date;
};

} // namespace cadrel::app
