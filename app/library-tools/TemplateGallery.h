#pragma once

#include "core/models/Template.h"

#include <QList>
#include <QString>

namespace cadrel::app {

// The gallery's logic without widgets.
namespace TemplateGallery {

// The templates whose title or description contains the query, ignoring case (tags are not
// searched; the query is not trimmed); all of them for an empty query. The service's order stays.
QList<core::Template> filter(const QList<core::Template>& templates, const QString& query);

} // namespace TemplateGallery

} // namespace cadrel::app
