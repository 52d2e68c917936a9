#include "core/diff/DiffEngine.h"

#include "core/diff/LcsWalk.h"
#include "core/models/TextRules.h"

#include <QHash>

#include <vector>

namespace cadrel::core::DiffEngine {

namespace {

using Step = LcsWalk::Step;

// Canonically equivalent lines share one id, so the walk compares integers.
class LineInterner {
public:
    explicit LineInterner(qsizetype expected) { m_ids.reserve(expected); }

    std::vector<int> intern(const QStringList& lines) {
        std::vector<int> ids;
        ids.reserve(size_t(lines.size()));
        for (const QString& line : lines)
            ids.push_back(idOf(TextRules::canonical(line)));
        return ids;
    }
    int count() const { return int(m_ids.size()); }

private:
    int idOf(const QString& key) {
        auto found = m_ids.constFind(key);
        if (found != m_ids.constEnd())
            return *found;
        const int id = int(m_ids.size());
        m_ids.insert(key, id);
        return id;
    }

    QHash<QString, int> m_ids;
};

// The table's walk back starts at the bottom, so equal last lines are always taken as equal steps
// first; leaving them out does not change the table of the lines above. (Equal first lines are
// different: the walk may pair an earlier copy of a line, so a common prefix is not trimmed.)
size_t commonSuffix(const std::vector<int>& a, const std::vector<int>& b) {
    size_t s = 0;
    while (s < a.size() && s < b.size() && a[a.size() - 1 - s] == b[b.size() - 1 - s])
        ++s;
    return s;
}

QList<DiffRowData> pair(const std::vector<Step>& steps, const QStringList& oldLines,
                        const QStringList& newLines) {
    QList<DiffRowData> rows;
    rows.reserve(qsizetype(steps.size()));
    qsizetype o = 0;
    qsizetype n = 0;
    for (size_t k = 0; k < steps.size(); ++k) {
        switch (steps[k]) {
        case Step::equal:
            rows.append({DiffRowData::Kind::equal, oldLines[o++], newLines[n++]});
            break;
        case Step::added:
            rows.append({DiffRowData::Kind::added, std::nullopt, newLines[n++]});
            break;
        case Step::removed:
            if (k + 1 < steps.size() && steps[k + 1] == Step::added) {
                rows.append({DiffRowData::Kind::changed, oldLines[o++], newLines[n++]});
                ++k;
            } else {
                rows.append({DiffRowData::Kind::removed, oldLines[o++], std::nullopt});
            }
            break;
        }
    }
    return rows;
}

} // namespace

QStringList lines(const QString& text) {
    QStringList split = text.split(u'\n', Qt::KeepEmptyParts);
    // A CR LF is one line end: a text saved on Windows and the same text with line feeds hold the
    // same lines.
    for (qsizetype i = 0; i + 1 < split.size(); ++i) {
        if (split[i].endsWith(u'\r'))
            split[i].chop(1);
    }
    return split;
}

QList<DiffRowData> diff(const QStringList& oldLines, const QStringList& newLines) {
    LineInterner interner(oldLines.size() + newLines.size());
    std::vector<int> a = interner.intern(oldLines);
    std::vector<int> b = interner.intern(newLines);
    const size_t suffix = commonSuffix(a, b);
    a.resize(a.size() - suffix);
    b.resize(b.size() - suffix);

    std::vector<Step> steps = LcsWalk(a, b, interner.count()).steps();
    steps.insert(steps.end(), suffix, Step::equal);
    return pair(steps, oldLines, newLines);
}

QString plainText(const QList<DiffRowData>& rows) {
    QStringList texts;
    texts.reserve(rows.size());
    for (const DiffRowData& row : rows) {
        const QString left = row.left.value_or(QString());
        const QString right = row.right.value_or(QString());
        switch (row.kind) {
        case DiffRowData::Kind::equal:
            texts.append(QStringLiteral("  ") + left);
            break;
        case DiffRowData::Kind::added:
            texts.append(QStringLiteral("+ ") + right);
            break;
        case DiffRowData::Kind::removed:
            texts.append(QStringLiteral("- ") + left);
            break;
        case DiffRowData::Kind::changed:
            texts.append(QStringLiteral("- ") + left + QStringLiteral("\n+ ") + right);
            break;
        }
    }
    return texts.join(u'\n');
}

} // namespace cadrel::core::DiffEngine
