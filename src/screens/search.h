#pragma once
// The search results page for a query.

#include "widgets/common.h"

class AppController;

// Not on the desktop yet: the page says so.
class NativeSearchPage : public PlaceholderPage
{
    Q_OBJECT

public:
    NativeSearchPage(AppController& controller, QString query, QWidget* parent = nullptr);

    const QString& query() const { return m_query; }

private:
    QString m_query;
};
