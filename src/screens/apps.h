#pragma once
// The apps page: the registry's categories as a searchable grid of tiles. The home shell shows it
// as its Apps tab (with a heading) and in the desktop's Apps panel (without one).

#include <QString>
#include <QWidget>

#include "core/app_registry.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>

class QLabel;
class RegistryContent;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Columns of the tile grid for an available width: one per 82 × the text scale (the scale taken
// between 1 and 2), from 2 to 6.
int appColumns(int width, double textScale);

class AppsPage : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const QString& href)>;

    AppsPage(bool showHeading, Open open, const AssetReader& assets = bundledAssets(),
        QWidget* parent = nullptr);

    // Shows the state again, in the interface language; the search text and focus stay.
    void render();

    const std::set<std::string>& expanded() const { return m_expanded; }

private:
    void renderTop();
    QWidget* build(const AppRegistry& registry);
    QWidget* makeCategory(const AppRegistry& registry, const Json& category, QWidget* parent);
    void toggle(const std::string& id);

    bool m_showHeading;
    Open m_open;
    std::set<std::string> m_expanded;

    QLabel* m_heading = nullptr;
    QLineEdit* m_search;
    QToolButton* m_clear;
    RegistryContent* m_content = nullptr;
};
