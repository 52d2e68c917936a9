#pragma once

#include <QString>
#include <QUrl>

namespace cadrel::core::UploadAddress {

// The address of an uploaded file as the service answered it, made absolute: an address that
// starts with "http://" or "https://" (any letter case) stays as it is; anything else is taken
// as a path on the service and joined to the base URL with exactly one "/" between them, so a
// relative answer can never run into the base's host name.
QString absolute(const QUrl& baseURL, const QString& returned);

} // namespace cadrel::core::UploadAddress
