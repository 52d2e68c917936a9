/*
 * Calls the completion before loadPlainText returns and keeps the text, so it can be loaded again.
 */
#include "share-extension/TextItemProvider.h"

namespace cadrel::app {

TextItemProvider::TextItemProvider(QString text, QObject* parent)
    : ShareItemProvider(parent), m_text(std::move(text)) {}

void TextItemProvider::loadPlainText(Completion completion) {
    completion(m_text);
}

} // namespace cadrel::app
