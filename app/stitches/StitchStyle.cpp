/*
 * Builds the style sheet behind dialogs such as the prompt picker, and small widgets that rely on
 * it. styledBody() puts a named body inside an owner and has follow() apply sheet(), which turns
 * the owner's palette into concrete colours. Labels, rules and buttons made here bear object names
 * that the sheet uses as selectors. A widget takes its look by name, so it must sit under a styled
 * body and bear a name the sheet knows; otherwise it gets little more than the label colour.
 */
#include "app/stitches/StitchStyle.h"
#include "app/common/PopupKeyGuard.h"

#include "theme/Appearance.h"
#include "theme/MacDesignTokens.h"
#include "theme/SystemColors.h"
#include "theme/ThemeBinding.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace cadrel::app::StitchStyle {

namespace {
// Alpha is written on the 0 to 255 scale, like the fixed colours in the sheet: black with alpha 20
// becomes rgba(0,0,0,20).
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
} // namespace

// The points are fractions of the filled box, so the gradient runs left to right and stretches
// with the button's width.
QString gradientBrush() {
    return QStringLiteral("qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #A855F7,stop:1 #EC4899)");
}

QString sheet(const QWidget* widget) {
    namespace T = theme::MacDesignTokens;
    const QPalette& palette = widget->palette();
    const bool dark = theme::appearanceOf(palette) == theme::Appearance::dark;
    const QString surface = rgba(T::surface().resolve(palette));
    const QString raised = rgba(T::surfaceRaised().resolve(palette));
    const QString hairline = rgba(T::hairline().resolve(palette));
    const QString label = rgba(theme::SystemColors::label(palette));
    const QString secondary = rgba(theme::SystemColors::secondaryLabel(palette));
    const QString tertiary = rgba(theme::SystemColors::tertiaryLabel(palette));
    // A template with one gap for the alpha: on dark, grey.arg(46) gives rgba(255,255,255,46),
    // about 18 percent, the strength of the delegate's included badge.
    const QString grey = dark ? QStringLiteral("rgba(255,255,255,%1)") : QStringLiteral("rgba(0,0,0,%1)");
    // The blue behind white labels and as the mark of a chosen row.
    const QString blue = T::blueFill().name();
    // Blue words (not fills) take the lighter blue that reads on the dark surfaces.
    const QString blueText = T::blueText().resolve(palette).name();
    const QString green = T::greenText().resolve(palette).name();
    const QString red = theme::SystemColors::redText(theme::appearanceOf(palette)).name();
    const QString redFill = theme::SystemColors::redFill(theme::appearanceOf(palette)).name();
    // Each arg() call fills the lowest placeholders left, in argument order: the first takes %1 to
    // %9, the second %10 to %16, the third %17 and %18. So %10 is grey.arg(46), the disabled
    // copyChain fill, and %14 the red of failure texts. A new colour belongs at the end as %19,
    // since inserting one earlier shifts those after it. The greys have their own %1 filled before
    // they are passed in, so no stray placeholder reaches the sheet.
    return QStringLiteral(
               "QWidget{color:%1;}"
               "#surface{background:%2;}"
               "#raised{background:%3;}"
               "QScrollArea,QScrollArea>QWidget>QWidget{background:transparent;border:none;}"
               "#card{background:%2;border:1px solid %4;border-radius:14px;}"
               "#chainRow{background:%2;border:1px solid %4;border-radius:12px;}"
               "#dashed{border:1px dashed %4;border-radius:14px;background:transparent;}"
               "#hairline{background:%4;}"
               "#secondary{color:%5;}#tertiary{color:%6;}"
               "#failure{color:%14;font-size:12px;}"
               "#heading{font-size:15px;font-weight:600;}"
               "#caps{color:%5;font-size:10.5px;font-weight:600;letter-spacing:0.4px;}"
               "QLineEdit#field,QPlainTextEdit#field{background:%2;border:1px solid %4;border-radius:8px;"
               "padding:7px 10px;font-size:13px;}"
               "QLineEdit#search{background:transparent;border:none;font-size:13px;}"
               "#searchBox{background:%7;border:1px solid %4;border-radius:8px;}"
               "QLineEdit#titleField{background:transparent;border:none;border-bottom:2px solid %8;"
               "font-size:17px;font-weight:600;}"
               "QPushButton#titleButton{background:transparent;border:none;font-size:17px;font-weight:600;"
               "text-align:left;padding:0;}"
               "QPushButton#chip{background:transparent;border:1px solid %4;border-radius:9px;padding:2px "
               "8px;"
               "color:%5;font-size:10.5px;font-weight:500;}"
               "QPushButton#chipSelected{background:%8;border:1px solid %8;border-radius:9px;padding:2px 8px;"
               "color:white;font-size:10.5px;font-weight:500;}"
               "QPushButton#primary{background:%9;color:white;border:none;border-radius:10px;padding:0 14px;"
               "min-height:32px;font-size:13px;font-weight:600;}"
               "QPushButton#copyChain{background:%9;color:white;border:none;border-radius:10px;min-height:"
               "36px;"
               "font-size:13px;font-weight:600;}"
               "QPushButton#copyChain:disabled{background:%10;color:%5;}"
               "QPushButton#newStitch{background:%8;color:white;border:none;border-radius:6px;font-weight:"
               "600;}"
               "QPushButton#addToChain{border:1px dashed "
               "%4;border-radius:10px;color:%17;background:transparent;"
               "min-height:32px;font-size:12px;font-weight:500;}"
               "QPushButton#plain,QToolButton#plain{background:transparent;border:none;color:%5;}"
               "QPushButton#plain:disabled{color:%6;}"
               "QPushButton#link{background:transparent;border:none;color:%17;font-size:12px;font-weight:500;"
               "}"
               "QPushButton#move{background:%11;border:none;border-radius:4px;color:%5;font-size:9px;}"
               "QPushButton#move:disabled{background:transparent;color:%6;}"
               "QPushButton#cancel{background:%12;border:none;border-radius:8px;padding:0 "
               "14px;min-height:30px;}"
               "QPushButton#confirm{background:%9;color:white;border:none;border-radius:8px;padding:0 14px;"
               "min-height:30px;font-weight:600;}"
               "QPushButton#confirm:disabled{background:%13;}"
               "QPushButton#save{background:%8;color:white;border:none;border-radius:8px;padding:0 14px;"
               "min-height:30px;font-weight:600;}"
               "QPushButton#danger{background:%18;color:white;border:none;border-radius:8px;padding:0 14px;"
               "min-height:30px;font-weight:600;}"
               "QPushButton#presetRow{background:transparent;border:1px solid %4;border-radius:8px;"
               "text-align:left;padding:8px 12px;}"
               "QPushButton#presetRowSelected{background:rgba(10,132,255,26);border:1px solid %8;"
               "border-radius:8px;text-align:left;padding:8px 12px;}"
               "#savedBadge{color:%15;background:rgba(48,209,88,41);border:1px solid rgba(48,209,88,102);"
               "border-radius:4px;padding:1px 5px;font-size:10px;font-weight:500;}"
               "QToolButton#menu{background:%16;border:none;border-radius:8px;color:%5;font-weight:600;}"
               "QToolButton#menu::menu-indicator{image:none;}")
        .arg(label, surface, raised, hairline, secondary, tertiary, grey.arg(15), blue, gradientBrush())
        .arg(grey.arg(46), grey.arg(10), grey.arg(20), grey.arg(77), red, green, grey.arg(15))
        .arg(blueText, redFill);
}

// The palette is read from owner but the sheet is set on body, so the colours the sheet sets do
// not feed back into the palette it is computed from. The callback keeps both raw pointers, so
// body should live as long as owner, as a child does until owner is destroyed.
void follow(QWidget* owner, QWidget* body) {
    theme::ThemeBinding::bind(owner, [owner, body] { body->setStyleSheet(sheet(owner)); });
}

// Returns the inner layout for the caller to fill; its parentWidget() is the body, the parent for
// new widgets. The owner must not have a layout yet, as a widget takes just one.
QVBoxLayout* styledBody(QWidget* owner, const QString& surfaceName) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(owner);
    // Named before follow() applies the sheet, because Qt does not match rules again on a later
    // rename.
    body->setObjectName(surfaceName);
    body->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(body);
    follow(owner, body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QWidget* rule(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("hairline"));
    line->setAttribute(Qt::WA_StyledBackground);
    // One side is fixed at a pixel and the layout stretches the other: Qt::Horizontal gives a flat
    // line between stacked rows.
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

void setFont(QWidget* widget, int pixelSize, QFont::Weight weight) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}

// The layout has no parent yet and must be added to one by the caller, whereas its widgets belong
// to body at once. The close button rejects the dialog, just as Cancel does.
QHBoxLayout* sheetHeader(QDialog* dialog, QWidget* body, const QString& title) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 10);
    header->addWidget(plainLabel(title, QStringLiteral("heading"), body));
    header->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("\u2715"), body);
    close->setObjectName(QStringLiteral("plain"));
    close->setFixedSize(24, 24);
    close->setToolTip(QStringLiteral("Close"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    return header;
}

QPushButton* cancelButton(QDialog* dialog, QWidget* body) {
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), body);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

// Qt counts Return and the keypad's Enter as two keys, so each gets its own shortcut, owned by
// owner and gone with it. Each connection keeps a copy of action, so whatever action captures must
// stay valid as long as owner does.
void onConfirmKeys(QWidget* owner, std::function<void()> action) {
    PopupKeyGuard::install();
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        QObject::connect(new QShortcut(keys, owner), &QShortcut::activated, owner, action);
}

QLabel* plainLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Keeps Qt from guessing rich text: a title holding HTML tags shows them as typed.
    label->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

} // namespace cadrel::app::StitchStyle
