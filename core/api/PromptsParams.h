#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace cadrel::core {

// The filters of the prompt list; `queryString` builds the query part of the list request.
struct PromptsParams {
    std::optional<QString> query;  // "q"; an empty query counts as absent
    bool favorites = false;        // "fav=1"
    bool shared = false;           // "shared=1"
    QStringList tags;              // "tags", joined with ","
    std::optional<QString> sort;   // "sort"; "newest" is the service's default and never sent
    bool archived = false;         // "archived=1"
    std::optional<QString> drafts; // "drafts", passed through

    // "" when nothing is set, else "?" and the parts joined with "&" in the order above.
    QString queryString() const;
};

} // namespace cadrel::core
