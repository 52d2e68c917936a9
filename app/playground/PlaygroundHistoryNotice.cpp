/*
 * Builds a label that shows the reason while the store reports a failed save and is hidden
 * otherwise; it asks the store again each time the history-changed notification is posted.
 */
#include "app/playground/PlaygroundHistoryNotice.h"

#include "app/common/NoticeBar.h"
#include "app/playground/PlaygroundHistoryStore.h"
#include "app/playground/PlaygroundNotifications.h"
#include "core/api/NotificationCenter.h"

#include <QLabel>

namespace cadrel::app {

QString PlaygroundHistoryNotice::text(const QString& failure) {
    return QStringLiteral("Cadrel could not save your Playground history (%1): the runs not saved yet hold only "
                          "until Cadrel quits.")
        .arg(failure);
}

QLabel* PlaygroundHistoryNotice::make(const PlaygroundHistoryStore& history, QWidget* parent) {
    QLabel* label = NoticeBar::make(QStringLiteral("PlaygroundHistoryNotice"), parent);
    // Holds the store by reference, so the store must outlive the label; the connection below ends
    // with the label, which is its context.
    const auto show = [label, &history] {
        const std::optional<QString> failure = history.saveFailure();
        label->setText(failure ? text(*failure) : QString());
        label->setVisible(failure.has_value());
    };
    // Every save of a run, and the clearing, is told this way.
    QObject::connect(&core::NotificationCenter::instance(), &core::NotificationCenter::posted, label,
                     [show](const QString& name) {
                         if (name == PlaygroundNotifications::historyChanged)
                             show();
                     });
    // Covers a failure from before the label was made.
    show();
    return label;
}

} // namespace cadrel::app
