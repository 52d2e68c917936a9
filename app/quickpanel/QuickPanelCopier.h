#pragma once

#include <QString>

namespace cadrel::core {
class APIClient;
class LibraryStore;
} // namespace cadrel::core

namespace cadrel::app {

// Every copy of a prompt from the Quick Panel or a fill form: the text goes to the clipboard, the
// use is recorded locally (a failure is dropped) and reported to the service without waiting.
class QuickPanelCopier {
public:
    QuickPanelCopier(core::LibraryStore& store, core::APIClient& api) : m_store(store), m_api(api) {}
    virtual ~QuickPanelCopier() = default;

    virtual void copy(qint64 promptId, const QString& text);

private:
    core::LibraryStore& m_store;
    core::APIClient& m_api;
};

} // namespace cadrel::app
