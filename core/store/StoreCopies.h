#pragma once

#include <QString>
#include <QStringList>

namespace cadrel::core {

// Copies of a library file the program keeps beside it: a file found damaged inside is set aside
// as "<file>.damaged" (else "<file>.damaged-2", and so on), with its log and shared-memory file.
// They hold the account's text as the damaged file had it, so they go with the account.
namespace StoreCopies {

// A free name beside the file for a copy set aside now.
QString asideName(const QString& file);
// Every file of the copies kept beside the file (each copy's log and shared-memory file included).
QStringList keptBeside(const QString& file);
// The copy a file of keptBeside() belongs to (the file itself, or the copy whose log it is).
QString copyOf(const QString& keptFile);

} // namespace StoreCopies

} // namespace cadrel::core
