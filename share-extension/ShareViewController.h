#pragma once

#include "share-extension/ShareExtensionServices.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

namespace cadrel::app {

class ShareExtensionContext;
class ShareSheetModel;
class ShareSheetView;

// Builds the share sheet for the host's request: shows it at once, reads the shared text into it
// without blocking, and ends the request when the sheet saves (completed) or cancels (code 1).
class ShareViewController : public QObject {
    Q_OBJECT
public:
    ShareViewController(ShareExtensionContext& context, ShareExtensionServices services,
                        QObject* parent = nullptr);
    ~ShareViewController() override;

    // Creates the sheet (not yet shown) and starts reading the shared text.
    ShareSheetView* loadView();
    ShareSheetView* view() const { return m_view.get(); }
    ShareSheetModel* model() const { return m_model; }

private:
    QCoro::Task<> readSharedText();

    QPointer<ShareExtensionContext> m_context;
    ShareSheetModel* m_model;
    std::unique_ptr<ShareSheetView> m_view;
};

} // namespace cadrel::app
