/*
 * Builds the prompt list's query string by collecting the parts that are set, then joining them
 * once.
 */
#include "core/api/PromptsParams.h"

#include "core/api/URLEncoding.h"

namespace cadrel::core {

QString PromptsParams::queryString() const {
    QStringList parts;
    if (query && !query->isEmpty())
        parts << QStringLiteral("q=") + URLEncoding::queryValue(*query);
    if (favorites)
        parts << QStringLiteral("fav=1");
    if (shared)
        parts << QStringLiteral("shared=1");
    if (!tags.isEmpty())
        parts << QStringLiteral("tags=") + URLEncoding::queryValue(tags.join(QLatin1Char(',')));
    // An unset sort and "newest" give the same request.
    if (sort && *sort != QLatin1String("newest"))
        parts << QStringLiteral("sort=") + URLEncoding::queryDelimitersOnly(*sort);
    if (archived)
        parts << QStringLiteral("archived=1");
    // Unlike query, drafts that is present but empty still adds its part.
    if (drafts)
        parts << QStringLiteral("drafts=") + URLEncoding::queryDelimitersOnly(*drafts);
    if (parts.isEmpty())
        return {};
    // With only favorites and archived set this gives "?fav=1&archived=1".
    return QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

} // namespace cadrel::core
