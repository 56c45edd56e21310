#pragma once

#include <QUrl>

// The product's fixed external pages.
namespace AppLinks {

// The product web site's home page.
const QUrl &website();
// The public source repository.
const QUrl &repository();
// The repository's releases page.
const QUrl &releases();

} // namespace AppLinks
