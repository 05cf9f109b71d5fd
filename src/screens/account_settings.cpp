/*
 * Builds the desktop's account side panel and its settings page, along with the palette chips and
 * the sign-out flow. build() makes the panel's rows from the app registry, and their links leave
 * through the `m_open` callback, while the settings page opens sheets, pages and routes itself.
 * Both hold the account controller by reference and must not outlive it. A chip click goes to the
 * controller, whose `changed` signal brings the chips back in line. Signing out is a coroutine
 * that waits for a dialog and then for the controller, so it looks after each wait whether its
 * widget still lives.
 */
#include "screens/account_settings.h"

#include "core/controller.h"
#include "core/protection/protection_controller.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/profile.h"
#include "screens/protection.h"
#include "screens/protection_copy.h"
#include "widgets/desktop_workspace.h"
#include "widgets/list_row.h"
#include "widgets/navigator.h"
#include "widgets/profile_image.h"
#include "widgets/theme_follow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("variant", QStringLiteral("divider"));
    return line;
}

// A palette chip: a click leaves its checked state to the choice it makes. Toggled by the click
// itself, it would be drawn selected beside the chip still selected, and stay so while the
// window takes the new palette.
class PaletteChip : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void nextCheckState() override { }
};

} // namespace

// The slash is encoded too, so a handle can't add a path segment: "a/b" gives "/u/a%2Fb". The
// encoded bytes are plain ASCII, which makes the Latin-1 conversion lossless.
QString personPath(const QString& handle)
{
    // As a browser's encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ).
    return QStringLiteral("/u/") + QString::fromLatin1(QUrl::toPercentEncoding(handle, "!*'()"));
}

// ---------------------------------------------------------------------------------------------
// The account panel

DesktopAccountPanel::DesktopAccountPanel(
    AppController& controller, Open open, const AssetReader& assets, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("desktop-account-panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Closing and opening the panel again is its retry.
    new RegistryContent(this, layout, assets, false,
        [this](const AppRegistry& registry, QWidget* parent) { return build(registry, parent); });
}

// Called back by the RegistryContent made in the constructor. A divider goes before each group and
// one more before the palettes, so a registry without account groups still gives the user row, one
// divider and the chips.
QWidget* DesktopAccountPanel::build(const AppRegistry& registry, QWidget* parent)
{
    QScrollArea* scroll = plainScrollArea(parent);
    auto* column = new QWidget(scroll->viewport());
    column->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 8, 0, 16);
    rows->setSpacing(0);
    rows->addWidget(makeUserRow(column));

    // Read once for this build: the link labels stay in this language until the rows are built
    // again.
    const QString language = m_controller.languageCode();
    for (const Json& group : registry.account()) {
        rows->addWidget(divider(column));
        for (const Json& item : group) {
            const QString href = qstr(stringAt(item, "href").value_or(""));
            auto* glyph = new WebAppGlyph(qstr(stringAt(item, "path").value_or("")),
                currentTheme(this).scheme.onSurfaceVariant);
            glyph->setFixedSize(20, 20);
            // Only the colour changes with the theme; the glyph's present path is handed back to
            // it unchanged.
            followTheme(glyph, [glyph](const AppTheme& theme) {
                glyph->setGlyph(glyph->path(), theme.scheme.onSurfaceVariant);
            });
            auto* row = new ListRow(QStringLiteral("account-link-") + href, glyph,
                appLabel(item, language), std::nullopt, rowChevron(column), column);
            // `href` is copied into the handler because the loop's own string is gone long before
            // a click.
            connect(row, &QAbstractButton::clicked, this, [this, href] { m_open(href); });
            rows->addWidget(row);
        }
    }

    rows->addWidget(divider(column));
    rows->addWidget(makePalettes(column));
    rows->addWidget(divider(column));
    // `::tr` names the global function; inside this class a bare `tr` would find QObject's own.
    auto* signOut = new ListRow(QStringLiteral("account-sign-out"),
        iconLabel(Icons::logout, 20, std::nullopt), ::tr(QStringLiteral("Sign out")), std::nullopt,
        nullptr, column);
    // `this->` is needed, since the local row named `signOut` hides the method. The returned task
    // is dropped: a QCoro task starts when called and runs on without its handle.
    connect(signOut, &QAbstractButton::clicked, this, [this] { this->signOut(); });
    rows->addWidget(signOut);
    rows->addStretch();
    scroll->setWidget(column);
    return scroll;
}

// An empty handle counts as none. With the handle "amina" the second line is "@amina" and a click
// opens "/u/amina"; without one there is no second line and the click opens "/more/profile".
QWidget* DesktopAccountPanel::makeUserRow(QWidget* parent)
{
    // With no account the lookups run on an empty value and fall back to their defaults, so the
    // row is still made, with an empty name.
    const Json account = object(m_controller.account().value_or(Json()));
    const QString name = qstr(stringAt(account, "display_name").value_or(""));
    const std::optional<std::string> handle = stringAt(account, "handle");
    const bool hasHandle = handle && !handle->empty();
    std::optional<QString> second;
    if (hasHandle)
        second = QStringLiteral("@") + qstr(*handle);
    auto* row = new ListRow(QStringLiteral("account-user-row"),
        userAvatar(m_controller, std::nullopt, 20), name, second, nullptr, parent, false,
        ListRow::SubtitleKind::name);
    const QString path = hasHandle ? personPath(qstr(*handle)) : QStringLiteral("/more/profile");
    connect(row, &QAbstractButton::clicked, this, [this, path] { m_open(path); });
    return row;
}

QWidget* DesktopAccountPanel::makePalettes(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* title = new QLabel(::tr(QStringLiteral("Appearance")), box);
    title->setObjectName(QStringLiteral("account-appearance"));
    // Starts from the label's own font so that only the weight differs.
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    column->addWidget(title);

    column->addWidget(paletteChips(m_controller, box));
    return box;
}

// The panel itself is the context, so closing it while the question is open ends the flow without
// signing out.
QCoro::Task<void> DesktopAccountPanel::signOut()
{
    QCoro::Task<void> leaving = confirmSignOut(this, m_controller);
    co_await std::move(leaving);
}

// Each chip compares its key with the controller's paletteKey() when made and again on every
// `changed`. The click handlers keep a reference to the controller, which therefore has to outlive
// the row.
ChipRow* paletteChips(AppController& controller, QWidget* parent, int gap)
{
    auto* chips = new ChipRow(parent, gap);
    for (const PaletteChoice& choice : paletteChoices) {
        const QString key = QString::fromLatin1(choice.key);
        auto* chip = new PaletteChip(::tr(QString::fromLatin1(choice.label)), chips);
        chip->setObjectName(QStringLiteral("palette-chip-") + key);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(controller.paletteKey() == key);
        // The chips stay open while the palette changes, so they follow the chosen one.
        QObject::connect(&controller, &AppController::changed, chip,
            [&controller, key, chip] { chip->setChecked(controller.paletteKey() == key); });
        QObject::connect(chip, &QPushButton::clicked, chips, [&controller, key, chip, chips] {
            // The chosen chip alone is selected at once, before the window takes its colours.
            for (auto* other : chips->findChildren<QAbstractButton*>()) {
                // The search goes through all buttons below the row, so the name prefix keeps any
                // that isn't a palette chip out of it.
                if (other->objectName().startsWith(QLatin1String("palette-chip-")))
                    other->setChecked(other == chip);
            }
            // Paints now instead of waiting for the event loop, which gets no turn until
            // choosePalette() returns.
            chips->repaint();
            try {
                controller.choosePalette(key);
            } catch (const PlatformFailure&) {
                // The palette is in use; only remembering it for the next start failed.
                showSnackBar(chip, failureText(std::current_exception()));
            }
        });
        chips->add(chip);
    }
    return chips;
}

// `controller` is held by reference across both waits and must live until the coroutine ends. A
// "no", or a context that dies during the question, ends it with the account still signed in.
QCoro::Task<void> confirmSignOut(QWidget* context, AppController& controller)
{
    // The raw pointer can't tell that the widget was deleted during a wait; this one turns null.
    QPointer<QWidget> self(context);
    QCoro::Task<bool> asking = confirmDialog(context, ::tr(QStringLiteral("Sign out")),
        ::tr(QStringLiteral("Are you sure?")), ::tr(QStringLiteral("Cancel")),
        ::tr(QStringLiteral("Sign out")));
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    // Kept for use after the handler, so the snack bar is shown from ordinary code once the wait
    // for logout() is over.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> leaving = controller.logout();
        co_await std::move(leaving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page may have been replaced while logout() ran. The failure is then dropped, as there is
    // nothing left to show it on.
    if (failure && self)
        showSnackBar(self, failureText(failure));
}

// ---------------------------------------------------------------------------------------------
// The settings page

NativeAccountSettings::NativeAccountSettings(AppController& controller, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("account-settings"));
    setTitle(::tr(QStringLiteral("Settings")));

    QScrollArea* scroll = plainScrollArea(this);
    auto* column = new QWidget;
    // Caps the rows on a wide window. In a holder 1000 wide the layout leaves (1000 - 720) / 2 =
    // 140 free on either side.
    column->setMaximumWidth(720);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 8, 0, 24);
    rows->setSpacing(0);

    // The row actions run long after the constructor, so they hold a guarded pointer to the page
    // and a plain one to the controller, which isn't owned by the page.
    QPointer<NativeAccountSettings> self(this);
    AppController* accounts = &m_controller;
    // Captures by reference, which is fine only because it is called within this constructor;
    // `action` is moved into the connection and lives on there.
    const auto add = [&](const QString& key, QWidget* leading, const QString& title,
                         bool withChevron, std::function<void()> action) {
        auto* row = new ListRow(
            key, leading, title, std::nullopt, withChevron ? rowChevron(column) : nullptr, column);
        connect(row, &QAbstractButton::clicked, this, std::move(action));
        rows->addWidget(row);
    };
    // Wraps a maker, not a widget: each click makes a new form, so nothing typed in an earlier
    // sheet carries over. It captures by value because the returned action outlives the
    // constructor.
    const auto inSheet = [self](std::function<QWidget*()> make) {
        return [self, make] {
            if (self)
                sheet(self, make());
        };
    };

    add(QStringLiteral("settings-edit-profile"), iconLabel(Icons::personOutline, 22),
        ::tr(QStringLiteral("Edit profile")), false,
        inSheet([accounts] { return new ProfileForm(*accounts, false); }));
    add(QStringLiteral("settings-password"), iconLabel(Icons::password, 22),
        ::tr(QStringLiteral("Change password")), false,
        inSheet([accounts] { return new PasswordForm(*accounts); }));
    add(QStringLiteral("settings-sessions"), iconLabel(Icons::devices, 22),
        ::tr(QStringLiteral("Sessions and devices")), false,
        inSheet([accounts] { return new SessionsPanel(*accounts); }));
    // Decided once, when the page is built: a controller that appears later adds no row to an open
    // page.
    if (protectionSlot()) {
        add(QStringLiteral("settings-protection"), iconLabel(Icons::shield, 22),
            pc(QStringLiteral("Protection")), true, [self] {
                // Asked again at the click, since the controller that was there when the row was
                // made may be gone by then.
                ProtectionController* protection = protectionSlot();
                Navigator* navigator = self ? Navigator::of(self) : nullptr;
                if (protection && navigator)
                    navigator->push(new ProtectionPage(*protection));
            });
    }
    // Route name first, label second; they differ for "about", which is shown as "Help".
    const std::pair<const char*, const char*> notices[] = {
        {"privacy", "Privacy"},
        {"terms", "Terms"},
        {"about", "Help"},
    };
    for (const auto& [document, label] : notices) {
        const QString name = QString::fromLatin1(document);
        add(QStringLiteral("settings-") + name, nullptr, ::tr(QString::fromLatin1(label)), true,
            [self, accounts, name] {
                // The language is read at the click, so the route follows a change made while the
                // page is open. With "en" the first row opens "/en/privacy".
                if (self)
                    openAppRoute(self,
                        QStringLiteral("/") + accounts->languageCode() + QStringLiteral("/")
                            + name);
            });
    }
    // Takes the spare height, so the rows stay together at the top of a tall page.
    rows->addStretch();

    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(column);
    scroll->setWidget(holder);
    setBody(scroll);
}
