#include "app/common/UnopenedLink.h"

#include <QMessageBox>
#include <QUrl>

namespace cadrel::app {

QString UnopenedLink::text(const QUrl& url) {
    // The address on a line of its own, so it is not broken across lines and selects whole.
    if (url.scheme() == QLatin1String("mailto"))
        return QStringLiteral("No e-mail program could be opened. Write to:\n%1").arg(url.path());
    return QStringLiteral("No web browser could be opened. The page is at:\n%1")
        .arg(url.toString(QUrl::FullyEncoded));
}

QMessageBox* UnopenedLink::show(const QUrl& url, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Couldn't Open Link"), text(url),
                                QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

} // namespace cadrel::app
