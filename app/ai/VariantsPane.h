#pragma once

#include "app/ai/AIToolPane.h"

#include <QStringList>

namespace cadrel::app {

// The Variants tab: three alternative wordings of the prompt's body, one card each, to compare.
// Read-only: nothing is copied, used or saved from here.
class VariantsPane : public AIToolPane {
    Q_OBJECT
public:
    VariantsPane(AIServices services, core::CachedPromptPtr prompt, QWidget* parent = nullptr);

    const QStringList& variants() const { return m_variants; }

protected:
    void run() override;

private:
    void showVariants(const QStringList& variants);

    QStringList m_variants;
};

} // namespace cadrel::app
