#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace cadrel::app {

class VersionHistoryModel;
class VersionRowCard;

// The list of version cards on a timeline: a hairline down the leading margin and a dot beside each
// card (blue when selected, green on the latest version, gray otherwise).
class VersionTimeline : public QWidget {
    Q_OBJECT

public:
    explicit VersionTimeline(VersionHistoryModel& model, QWidget* parent = nullptr);

    // Builds the cards again from the model's rows.
    void rebuild();
    // Applies the model's marks to the cards.
    void refreshMarks();
    VersionRowCard* card(qint64 versionId) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VersionHistoryModel& m_model;
    QVBoxLayout* m_layout;
    QList<VersionRowCard*> m_cards;
};

} // namespace cadrel::app
