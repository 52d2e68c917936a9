#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// "Parses as a URL" for sample outputs: a strict parse that has a scheme, and a host when the
// scheme is http or https. Scheme-less texts ("a.test/x") and relative paths never count.
namespace cadrel::core::OutputUrl {

std::optional<QUrl> parse(const QString& text);

// What a view may fetch: http and https only (never file: or any local resource).
std::optional<QUrl> loadable(const QString& text);

// What a view may hand to the desktop to open: http and https with a host. Texts from outside
// reach it, and a desktop resolves other schemes to handlers (mail composers, file shares,
// terminals, editors, our own cadrel: links) that must never start from a click on someone
// else's content.
std::optional<QUrl> openable(const QString& text);

} // namespace cadrel::core::OutputUrl
