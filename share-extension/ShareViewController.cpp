/*
 * Ties the host's share request to the sheet: the model's saved and cancelled signals end the
 * request, and loadView creates the sheet once and starts the read that fills the model. The
 * context is held weakly and tested before each use.
 */
#include "share-extension/ShareViewController.h"

#include "share-extension/ShareExtensionContext.h"
#include "share-extension/ShareSheetModel.h"
#include "share-extension/ShareSheetView.h"
#include "share-extension/SharedTextReader.h"

namespace cadrel::app {

ShareViewController::ShareViewController(ShareExtensionContext& context, ShareExtensionServices services,
                                         QObject* parent)
    : QObject(parent), m_context(&context), m_model(new ShareSheetModel(std::move(services), this)) {
    connect(m_model, &ShareSheetModel::saved, this, [this] {
        if (m_context)
            m_context->completeRequest();
    });
    connect(m_model, &ShareSheetModel::cancelled, this, [this] {
        if (m_context)
            m_context->cancelRequest(ShareExtensionContext::cancelledCode);
    });
}

// The sheet is a member and the model a child object, so the sheet is destroyed before the model
// it points to.
ShareViewController::~ShareViewController() = default;

ShareSheetView* ShareViewController::loadView() {
    if (!m_view) {
        m_view = std::make_unique<ShareSheetView>(m_model);
        readSharedText();
    }
    return m_view.get();
}

QCoro::Task<> ShareViewController::readSharedText() {
    // The controller may be destroyed while the read is suspended; no member may be touched after
    // co_await until this is tested.
    QPointer<ShareViewController> self(this);
    // A plain local: GCC 12 destroys a conditional's temporary twice when it is a co_await operand.
    QList<QPointer<ShareItemProvider>> items;
    if (m_context)
        items = m_context->inputItems();
    const SharedTextReader::Result shared = co_await SharedTextReader::read(std::move(items));
    if (!self)
        co_return;
    m_model->setInitialText(shared.text.value_or(QString()));
    m_model->setTextProblem(shared.problem);
}

} // namespace cadrel::app
