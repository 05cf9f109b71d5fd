#include "screens/search.h"

#include "core/feed_copy.h"

NativeSearchPage::NativeSearchPage(AppController& controller, QString query, QWidget* parent)
    : PlaceholderPage(Icons::search, QStringLiteral("search-page"), ft("search.open"), parent)
    , m_query(std::move(query))
{ }
