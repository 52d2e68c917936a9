/*
 * Makes the address of an uploaded file absolute by joining it to the base URL unless it already
 * has a web scheme.
 */
#include "core/api/UploadAddress.h"

namespace cadrel::core::UploadAddress {

namespace {

bool hasWebScheme(const QString& address) {
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString withoutEdgeSlashes(QString text, bool leading, bool trailing) {
    while (leading && text.startsWith('/'))
        text.remove(0, 1);
    while (trailing && text.endsWith('/'))
        text.chop(1);
    return text;
}

} // namespace

QString absolute(const QUrl& baseURL, const QString& returned) {
    if (hasWebScheme(returned))
        return returned;
    // Every slash at the joint is stripped before one is added: "base/" and "//files/a.png" give
    // "base/files/a.png".
    const QString base = withoutEdgeSlashes(baseURL.toString(), false, true);
    return base + '/' + withoutEdgeSlashes(returned, true, false);
}

} // namespace cadrel::core::UploadAddress
