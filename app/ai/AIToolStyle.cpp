/*
 * Produces the style sheet of the AI sheets from a palette and keeps it applied as the appearance
 * changes. sheet() resolves the theme's colours for the palette's appearance and writes them into
 * one template whose rules mostly select by object name. follow() builds it again from the owner's
 * palette whenever the theme binding fires.
 */
#include "app/ai/AIToolStyle.h"

#include "theme/AppColors.h"
#include "theme/Appearance.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/ThemeBinding.h"

#include <QWidget>

namespace cadrel::app::AIToolStyle {
namespace {

// Writes the alpha as QColor's integer from 0 to 255, not as a fraction.
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

QString sheet(const QPalette& palette) {
    namespace T = theme::MacDesignTokens;
    const theme::Appearance appearance = theme::appearanceOf(palette);
    const QColor accent = theme::AppColors::accentFill().resolve(appearance);
    const QColor primary = theme::SystemColors::label(palette);
    // The first arg() call fills %1 to %9 and the second %10 to %13, because a call with several
    // strings replaces the lowest numbered markers left. A new marker must keep that order, and no
    // value of the first call may contain a percent sign followed by a digit, as the second would
    // read it as a marker. name() gives a colour without its alpha; values that need transparency
    // go through rgba().
    return QStringLiteral(
               "QScrollArea,QScrollArea>QWidget>QWidget{background:transparent;border:none;}"
               "#secondary{color:%1;}"
               "#tertiary{color:%2;}"
               "#errorText{color:%3;}"
               "#resultTextBox{background:%4;border-radius:6px;padding:8px;}"
               "QPushButton#aiRunButton,QPushButton#prominent{background:%5;color:white;border:none;"
               "border-radius:6px;padding:0 12px;min-height:26px;font-weight:500;}"
               "QPushButton#aiRunButton:disabled,QPushButton#prominent:disabled{background:%6;}"
               "#aiRunButton QLabel{color:white;font-weight:500;}"
               "#card{background:%7;}"
               "#hairline{background:%8;}"
               "#footer{background:%9;}"
               "QPlainTextEdit#field,QLineEdit#field{background:%10;border:1px solid %8;border-radius:8px;"
               "font-size:13px;}"
               "QLineEdit#field{padding:6px 8px;}"
               "QPlainTextEdit#field{padding:4px;}"
               "#fieldLabel{color:%1;font-size:10.5px;font-weight:600;letter-spacing:0.5px;}"
               "QPushButton#cancel{background:%11;border:none;border-radius:8px;padding:0 14px;"
               "min-height:30px;}"
               "QPushButton#generate{background:%12;color:white;border:none;border-radius:8px;"
               "padding:0 14px;min-height:30px;font-size:13px;font-weight:600;}"
               "QPushButton#generate:disabled{background:%12;}"
               "#generate QLabel{color:white;font-size:13px;font-weight:600;}"
               "QPushButton#closeButton{background:%13;border:none;border-radius:6px;}"
               "QToolButton#segment{background:transparent;border:1px solid %8;padding:3px 8px;}"
               "QToolButton#segment:checked{background:%5;color:white;border-color:%5;}")
        .arg(rgba(theme::SystemColors::secondaryLabel(palette)),
             rgba(theme::SystemColors::tertiaryLabel(palette)),
             theme::SystemColors::redText(appearance).name(),
             rgba(withOpacity(theme::AppColors::subtleFill(palette), 0.4)), accent.name(),
             rgba(withOpacity(accent, 0.45)), rgba(T::surface().resolve(appearance)),
             rgba(T::hairline().resolve(appearance)), rgba(T::surfaceRaised().resolve(appearance)))
        .arg(rgba(withOpacity(primary, 0.035)), rgba(QColor(128, 128, 128, 20)), T::blueFill().name(),
             rgba(QColor(128, 128, 128, 15)));
}

void follow(QWidget* owner, QWidget* body) {
    // The palette is read from owner while the sheet is set on body. Both are held as plain
    // pointers, so body must not be deleted while owner can still change its appearance.
    theme::ThemeBinding::bind(owner, [owner, body] { body->setStyleSheet(sheet(owner->palette())); });
}

} // namespace cadrel::app::AIToolStyle
