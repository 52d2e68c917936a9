#pragma once

#include "share-extension/ShareItemProvider.h"

namespace cadrel::app {

// A text given on the command line ("--text").
class TextItemProvider : public ShareItemProvider {
    Q_OBJECT
public:
    explicit TextItemProvider(QString text, QObject* parent = nullptr);

    bool hasPlainText() const override { return true; }
    void loadPlainText(Completion completion) override;

private:
    QString m_text;
};

} // namespace cadrel::app
