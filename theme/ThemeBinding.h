#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include <functional>

class QWidget;

namespace cadrel::theme {

// Keeps colours resolved from a palette right when the appearance changes at run time: a colour
// resolved once (a text colour set on a label, a hairline's fill) would otherwise keep its light
// value on a dark window. The binding lives as long as the watched widget.
class ThemeBinding : public QObject {
    Q_OBJECT

public:
    using Apply = std::function<void()>;
    using ColorOf = std::function<QColor(const QPalette& palette)>;

    // Calls apply now and again after every palette change that reaches watched. watched should
    // inherit its palette (a container whose own palette nobody sets); apply resolves from
    // watched->palette() and colours watched's children, never watched itself.
    static ThemeBinding* bind(QWidget* watched, Apply apply);
    // Sets target's role (for a label: WindowText) to color(source's palette), now and on every
    // change; source is usually the container target sits in. The binding goes with target.
    static ThemeBinding* bindColor(QWidget* source, QWidget* target, QPalette::ColorRole role, ColorOf color);
    // Calls apply now and again after every change of the application's palette. For a view whose
    // own style sheet pins its palette: no palette change reaches such a widget any more.
    static ThemeBinding* bindApplication(QObject* owner, Apply apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ThemeBinding(QObject* owner, QObject* watched, Apply apply);

    QObject* m_watched;
    Apply m_apply;
    bool m_applying = false;
};

} // namespace cadrel::theme
