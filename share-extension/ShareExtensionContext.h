#pragma once

#include "share-extension/ShareCommandLine.h"
#include "share-extension/ShareItemProvider.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace cadrel::app {

// Our stand-in for the desktop's share host: it holds the shared items and learns how the request
// ended. The program exits with 0 once the request is completed and with 1 when it is cancelled.
class ShareExtensionContext : public QObject {
    Q_OBJECT
public:
    // The code a cancelled request ends with; also the program's exit status then.
    static constexpr int cancelledCode = 1;

    using QObject::QObject;

    // Makes one item per command-line item, in order. A file that cannot be opened adds no item
    // and a warning naming it.
    void loadInputItems(const QList<ShareCommandLine::Item>& items);
    // Takes ownership.
    void addInputItem(ShareItemProvider* item);

    QList<QPointer<ShareItemProvider>> inputItems() const { return m_items; }
    QStringList warnings() const { return m_warnings; }

    // Each ends the request once; later calls do nothing.
    void completeRequest();
    void cancelRequest(int code);
    bool isFinished() const { return m_finished; }

signals:
    void requestCompleted();
    void requestCancelled(int code);

private:
    QList<QPointer<ShareItemProvider>> m_items;
    QStringList m_warnings;
    bool m_finished = false;
};

} // namespace cadrel::app
