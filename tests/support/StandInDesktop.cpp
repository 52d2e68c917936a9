/*
 * Puts a folder with its own xdg-open script first on PATH, so that a lookup of that name finds
 * the script, which records its first argument and ends with a chosen exit code. opened() reads
 * that record back, and waitForUnopened() picks up the dialog shown for a link that could not be
 * opened.
 */
#include "tests/support/StandInDesktop.h"

#include "tests/support/WaitUntil.h"
#include "theme/LongTextEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>

namespace cadrel::test {

StandInDesktop::StandInDesktop(int exitCode) : m_path(qgetenv("PATH")) {
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    endWith(exitCode);
}

// PATH belongs to the whole process, so nested instances must go in reverse order of their making.
StandInDesktop::~StandInDesktop() {
    qputenv("PATH", m_path);
}

void StandInDesktop::endWith(int exitCode) {
    QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the stand-in xdg-open");
    // arg() fills only %1 and %2; the %s stays for the shell's printf. Each call appends a line,
    // and rewriting the script leaves earlier lines in place.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n")
                     .arg(m_dir.filePath(QStringLiteral("opened")))
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList StandInDesktop::opened() const {
    QFile file(m_dir.filePath(QStringLiteral("opened")));
    // The record does not exist until the script first runs, which reads as nothing opened.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString StandInDesktop::unopenedText(const QDialog& box) {
    const auto* message = box.findChild<QLabel*>(QStringLiteral("message"));
    const auto* address = box.findChild<theme::LongTextEdit*>(QStringLiteral("address"));
    if (!message || !address)
        return {};
    return message->text() + u'\n' + address->text();
}

StandInDesktop::Told StandInDesktop::waitForUnopened() {
    QDialog* box = nullptr;
    waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<QDialog*>(top);
            if (found && found->isVisible() && found->windowTitle() == QLatin1String("Couldn't Open Link"))
                box = found;
        }
        return box != nullptr;
    });
    if (!box)
        return {};
    // Read before close(), which may delete the box.
    Told told{unopenedText(*box), box->parentWidget()};
    box->close();
    return told;
}

} // namespace cadrel::test
