#pragma once
// A page pushed above the root, and the placeholders of destinations not built here.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

class AppController;
class ElidedLabel;
class QHBoxLayout;
class QToolButton;

// A page pushed above the root: a bar with a back arrow ("page-back") and the title
// ("page-title"), then the body filling the rest.
class AppPage : public QWidget
{
    Q_OBJECT

public:
    explicit AppPage(QWidget* body = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Below the bar, filling the rest; for a page that makes its body after the bar.
    void setBody(QWidget* body);
    // An action at the end of the bar, after those added before.
    void addBarAction(QWidget* action);

private:
    QHBoxLayout* m_bar;
    QToolButton* m_back;
    ElidedLabel* m_title;
};

// Where a destination will be: an icon, its title as a heading and the line that it is not
// available yet, centred. `key` names the view; its parts are `key`-title and `key`-text.
class DestinationPlaceholder : public QWidget
{
    Q_OBJECT

public:
    DestinationPlaceholder(char16_t glyph, const QString& key, QWidget* parent = nullptr);
    // The title as shown, and the line in the interface language.
    void render(const QString& title);

private:
    QLabel* m_heading;
    QLabel* m_text;
};

// A destination that is not on the desktop yet, shown inside another view (a tab, a panel, a
// sheet): the placeholder, titled in the interface language whenever the controller changes.
class PlaceholderView : public QWidget
{
    Q_OBJECT

public:
    using Title = std::function<QString()>;

    PlaceholderView(AppController& controller, char16_t glyph, const QString& key, Title title,
        QWidget* parent = nullptr);
    void render();

private:
    Title m_title;
    DestinationPlaceholder* m_placeholder;
};

// A pushed page for a destination that is not on the desktop yet: the page's bar and a
// placeholder under the same title. A pushed page covers the shell's language menu, so the
// language cannot change while it is shown.
class PlaceholderPage : public AppPage
{
    Q_OBJECT

public:
    PlaceholderPage(
        char16_t glyph, const QString& key, const QString& title, QWidget* parent = nullptr);
};
