#pragma once

#include <QByteArrayView>

namespace cadrel::app::ByteSearch {

// Whether `needle` occurs in `haystack`, bytewise; an empty needle occurs everywhere. Compares the
// first and last needle bytes against many positions at once (AVX2 where the processor has it) and
// checks the middle only where both agree: far fewer comparisons than memmem on prose.
bool contains(QByteArrayView haystack, QByteArrayView needle);
// Where `needle` first occurs in `haystack` at or after `from`, or -1.
qsizetype indexOf(QByteArrayView haystack, QByteArrayView needle, qsizetype from = 0);

} // namespace cadrel::app::ByteSearch
