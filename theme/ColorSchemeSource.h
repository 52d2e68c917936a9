#pragma once

#include <QObject>

namespace cadrel::theme {

// The colour scheme the desktop asks applications to use.
enum class ColorScheme { noPreference, light, dark };

// Where the desktop's colour-scheme setting comes from: the freedesktop portal in the application,
// a double in tests.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ColorScheme colorScheme() const = 0;

signals:
    void colorSchemeChanged(cadrel::theme::ColorScheme scheme);
};

} // namespace cadrel::theme
