#pragma once

#include <QString>

// Inline markdown of one block text as rich-text HTML. The text is HTML-escaped first; only then
// are code spans, strong, emphasis, strikethrough and links turned into tags, so nothing the text
// holds can become markup of its own. Links keep only web and mail addresses; no image or other
// resource reference is ever produced.
namespace cadrel::core::InlineMarkdown {

QString toHtml(const QString& text, const QString& linkColor = QString());

} // namespace cadrel::core::InlineMarkdown
