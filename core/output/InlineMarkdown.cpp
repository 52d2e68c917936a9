/*
 * Turns escaped text into rich-text HTML by a chain of replacements, each working on the result of
 * the one before. Code spans leave the text first and come back last, so the link, strong,
 * emphasis and strikethrough rules in between see only placeholders. The order of the steps
 * matters, because a later rule also reads the tags and text an earlier one has written.
 */
#include "core/output/InlineMarkdown.h"

#include "core/output/OutputUrl.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace cadrel::core::InlineMarkdown {
namespace {

QRegularExpression pattern(const char* source) {
    // With Unicode properties on, \w also covers accented and non-Latin letters, which the
    // emphasis rule needs to recognise word borders.
    QRegularExpression expression(QString::fromLatin1(source),
                                  QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

struct Patterns {
    QRegularExpression codeSpan = pattern("`([^`]+)`");
    QRegularExpression link = pattern(R"(\[([^\]]+)\]\(([^)\s]+)\))");
    // The text must begin and end with a non-blank, so "** a **" stays as typed. Each marker style
    // has its own group.
    QRegularExpression strong = pattern(R"(\*\*(\S(?:.*?\S)?)\*\*|__(\S(?:.*?\S)?)__)");
    // The look-arounds keep markers inside words literal: snake_case_name gets no italics.
    QRegularExpression emphasis =
        pattern(R"((?<![\w*])\*(\S(?:.*?\S)?)\*(?![\w*])|(?<!\w)_(\S(?:.*?\S)?)_(?!\w))");
    QRegularExpression strike = pattern(R"(~~(\S(?:.*?\S)?)~~)");
};

const Patterns& patterns() {
    static const Patterns instance;
    return instance;
}

// Code spans are cut out before the other rules run and put back at the end, so their contents
// stay literal. The markers are private-use characters that an escaped text never carries as tags.
QString placeholder(qsizetype index) {
    // The closing mark keeps index 1 from matching the start of index 10.
    return QChar(0xE000) + QString::number(index) + QChar(0xE001);
}

QString replaceAll(const QString& text, const QRegularExpression& expression,
                   const std::function<QString(const QRegularExpressionMatch&)>& replacement) {
    QString out;
    qsizetype last = 0;
    auto it = expression.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += replacement(m);
        last = m.capturedEnd(0);
    }
    out += QStringView(text).mid(last);
    return out;
}

// A group that took no part in the match is null, which tells the two marker styles apart.
QString firstGroup(const QRegularExpressionMatch& m) {
    return m.captured(1).isNull() ? m.captured(2) : m.captured(1);
}

} // namespace

QString toHtml(const QString& text, const QString& linkColor) {
    const Patterns& p = patterns();
    QStringList codeSpans;
    QString html = replaceAll(text.toHtmlEscaped(), p.codeSpan, [&](const QRegularExpressionMatch& m) {
        codeSpans.append(QStringLiteral("<code>") + m.captured(1) + QStringLiteral("</code>"));
        return placeholder(codeSpans.size() - 1);
    });
    html = replaceAll(html, p.link, [&](const QRegularExpressionMatch& m) {
        // The address is already escaped; it stays an address only when it parses strictly.
        const QString address = m.captured(2);
        QString unescaped = address;
        // Escaping made "?x=1&y=2" into "?x=1&amp;y=2"; that is undone for parsing, and the parsed
        // address is escaped again when written.
        unescaped.replace(QLatin1String("&amp;"), QLatin1String("&"));
        const std::optional<QUrl> url = OutputUrl::openable(unescaped);
        if (!url)
            return m.captured(0);
        const QString style =
            linkColor.isEmpty() ? QString() : QStringLiteral(" style=\"color:%1\"").arg(linkColor);
        return QStringLiteral("<a href=\"%1\"%2>%3</a>")
            .arg(url->toString(QUrl::FullyEncoded).toHtmlEscaped(), style, m.captured(1));
    });
    // Must run before emphasis, which would otherwise match "**a**" as italics around "*a*".
    html = replaceAll(html, p.strong, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("<b>") + firstGroup(m) + QStringLiteral("</b>");
    });
    html = replaceAll(html, p.emphasis, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("<i>") + firstGroup(m) + QStringLiteral("</i>");
    });
    html = replaceAll(html, p.strike, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("<s>") + m.captured(1) + QStringLiteral("</s>");
    });
    for (qsizetype i = 0; i < codeSpans.size(); ++i)
        html.replace(placeholder(i), codeSpans.at(i));
    return html;
}

} // namespace cadrel::core::InlineMarkdown
