/*
 * Translates the first chord of a Qt key sequence into an X11 key symbol and modifier mask.
 * Special keys are looked up in a table first, then printable ones are computed from their code
 * point; 0 stands for "no symbol" throughout and ends as an invalid chord.
 */
#include "app/platform/X11KeyChord.h"

#include <QChar>
#include <X11/keysym.h>

namespace cadrel::app {

namespace {

quint32 keysymForSpecialKey(Qt::Key key) {
    switch (key) {
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab. It is the same physical key, and fromKeySequence() adds the
    // Shift back.
    case Qt::Key_Backtab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Insert:
        return XK_Insert;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Pause:
        return XK_Pause;
    case Qt::Key_Print:
        return XK_Print;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_PageUp:
        return XK_Page_Up;
    case Qt::Key_PageDown:
        return XK_Page_Down;
    case Qt::Key_Menu:
        return XK_Menu;
    default:
        break;
    }
    // Both ranges are contiguous, so the offset carries over: F5 is XK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    return 0;
}

// Qt names printable keys by their upper-case code point; X11 key maps list the lower-case
// symbol first, and Latin-1 key symbols equal their code points.
quint32 keysymForCharacterKey(Qt::Key key) {
    const char32_t codePoint = QChar::toLower(char32_t(key));
    if (codePoint >= 0x20 && codePoint <= 0x7e)
        return codePoint;
    if (codePoint >= 0xa0 && codePoint <= 0xff)
        return codePoint;
    // Beyond Latin-1, X11 writes a symbol as the code point with 0x01000000 set. Cyrillic U+0416
    // is first lowered to U+0436 and gives 0x01000436.
    if (codePoint > 0xff && codePoint <= 0x10ffff && QChar::isPrint(codePoint))
        return 0x01000000 | codePoint;
    return 0;
}

quint16 x11Modifiers(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= X11KeyChord::shiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= X11KeyChord::controlMask;
    if (modifiers & Qt::AltModifier)
        mask |= X11KeyChord::altMask;
    if (modifiers & Qt::MetaModifier)
        mask |= X11KeyChord::superMask;
    return mask;
}

} // namespace

X11KeyChord X11KeyChord::fromKeySequence(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return {};
    const QKeyCombination combination = sequence[0];
    const Qt::Key key = combination.key();
    // A modifier or lock key alone is refused, as the chord needs another key for the modifiers to
    // act on.
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
        key == Qt::Key_Super_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock)
        return {};

    quint32 keysym = keysymForSpecialKey(key);
    // Qt's non-printable keys start at Key_Escape, 0x01000000. Those missing from the table must
    // not be read as code points, so they stay without a symbol.
    if (keysym == 0 && key < Qt::Key_Escape)
        keysym = keysymForCharacterKey(key);
    if (keysym == 0)
        return {};

    quint16 modifiers = x11Modifiers(combination.keyboardModifiers());
    // The Shift may be implied by Backtab alone, so it is set even if Qt did not list it.
    if (key == Qt::Key_Backtab)
        modifiers |= shiftMask;
    return {keysym, modifiers};
}

} // namespace cadrel::app
