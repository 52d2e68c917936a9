#pragma once

#include "theme/ColorSchemeSource.h"

namespace cadrel::test {

// A desktop whose colour scheme the test sets. (No Q_OBJECT: it adds no signals, so other test
// programs can include it without its moc.)
class FakeColorSchemeSource : public theme::ColorSchemeSource {
public:
    using ColorSchemeSource::ColorSchemeSource;

    theme::ColorScheme colorScheme() const override { return m_scheme; }
    void set(theme::ColorScheme scheme) {
        m_scheme = scheme;
        emit colorSchemeChanged(scheme);
    }

private:
    theme::ColorScheme m_scheme = theme::ColorScheme::noPreference;
};

} // namespace cadrel::test
