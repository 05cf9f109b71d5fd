#include "main.h"

#include "core/assets.h"
#include "core/controller.h"
#include "core/desktop_reminders.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "core/prayer_sound_preview.h"
#include "core/protection/protection_setup.h"
#include "core/session_store.h"
#include "core/strings.h"
#include "core/text_scale.h"
#include "core/watch_salah.h"
#include "core/zone_db.h"
#include "screens/auth/auth_page.h"
#include "screens/native_routes.h"
#include "screens/prayer_lock_overlay.h"
#include "screens/profile_completion.h"
#include "screens/shell.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/scaled_style.h"
#include "widgets/start_aligned_labels.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapped_text_style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolTip>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSslCertificate>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

const QString themeTokensAsset = QStringLiteral("assets/data/web-theme-tokens.json");
const QColor splashGreen(0x07, 0x2E, 0x27);
// The least size of the window: the width the phone layout is made for, 360 at normal text size,
// grown with the text as its lines grow, but narrower than the desktop layout's 640 whatever the
// size; and the height of the phone layout's header and bar with a few lines between them.
QSize leastWindow()
{
    constexpr int phone = 360;
    constexpr int widest = 600;
    return {std::min(widest, int(std::lround(phone * textScaleFactor()))), 240};
}

// Posted to the root view to hand the interface's faces to the views it holds, once it has gone
// through the event loop (`again`: twice).
class FacesChanged : public QEvent
{
public:
    explicit FacesChanged(bool again)
        : QEvent(type())
        , again(again)
    { }
    static Type type()
    {
        static const auto registered = Type(registerEventType());
        return registered;
    }
    const bool again;
};

// A build aimed at a local stand-in of the service names the stand-in's certificate file; its
// certificates are trusted beside the system's. Release builds name none.
QSslConfiguration serviceTls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
#ifdef TAVRIN_SERVICE_CA_FILE
    static const QLoggingCategory lcStartup("tavrin.startup");
    const QString path = QStringLiteral(TAVRIN_SERVICE_CA_FILE);
    if (!path.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(path, QSsl::Pem);
        if (extra.isEmpty())
            qCWarning(lcStartup) << "no certificate in the service CA file" << path;
        tls.addCaCertificates(extra);
    }
#endif
    return tls;
}

Json loadThemeTokens(const AssetReader& assets)
{
    const std::optional<QByteArray> text = assets.read(themeTokensAsset);
    if (!text)
        throw FormatError("The theme tokens asset is missing");
    const std::optional<Json> decoded = parseJson(*text);
    if (!decoded)
        throw FormatError("The theme tokens asset is not JSON");
    return object(*decoded);
}

// The window as it was before a change of palette, fading into the window in the new palette
// over the 200 ms that follow the change. Both are pictures taken once, so each frame of the fade
// is one whole window mixed with the other: the views below are restyled and drawn once, and no
// frame shows a part of the window in the new palette beside a part still in the old one.
// Covering the window, it spares the views below every paint while it fades; the pointer goes
// through it to them. Its time runs from the change, as an animation's does: the time the change
// itself took is not added to it, and a change that took the whole of it shows the new palette
// at once. Its last frame falls on the end of that time and shows the new window whole: what the
// views below draw once it has gone is the same picture.
class PaletteFade : public QWidget
{
public:
    static constexpr int duration = 200;
    static constexpr qint64 frame = 16;

    PaletteFade(QPixmap from, QWidget* covered, QWidget* parent)
        : QWidget(parent)
        , m_from(std::move(from))
        , m_covered(covered)
    {
        m_clock.start();
        setObjectName(QStringLiteral("palette-fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        m_ticks.setTimerType(Qt::PreciseTimer);
        connect(&m_ticks, &QTimer::timeout, this, &PaletteFade::tick);
        show();
        raise();
        // The new palette is taken at the next turn, when every listener of the change has
        // drawn its part in it; until then this shows the window as it was.
        QTimer::singleShot(0, this, &PaletteFade::begin);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A resized window shows its views as they are now.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            end();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_from);
        if (m_to.isNull())
            return;
        painter.setOpacity(std::clamp(m_clock.elapsed() / double(duration), 0.0, 1.0));
        painter.drawPixmap(0, 0, m_to);
    }

private:
    void begin()
    {
        if (m_clock.elapsed() >= duration) {
            end();
            return;
        }
        // Views laid out again by the change are placed before they are taken.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_to = m_covered->grab();
        update();
        tick();
    }

    void tick()
    {
        const qint64 left = duration - m_clock.elapsed();
        if (left <= 0) {
            // The whole new window now, not a frame later, when the views below are drawn.
            repaint();
            end();
            return;
        }
        update();
        m_ticks.start(int(std::min<qint64>(frame, left)));
    }

    void end()
    {
        m_ticks.stop();
        hide();
        deleteLater();
    }

    QPixmap m_from;
    QPixmap m_to;
    QWidget* m_covered;
    QTimer m_ticks;
    QElapsedTimer m_clock;
};

// A white ring that turns while the application loads.
class ProgressRing : public QWidget
{
public:
    explicit ProgressRing(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("splash-progress"));
        setFixedSize(20, 20);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 12) % 360;
            update();
        });
        timer->start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(1, 1, 18, 18), -m_angle * 16, 270 * 16);
    }

private:
    int m_angle = 0;
};

QLabel* lightLabel(int size, double opacity, QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    QPalette palette;
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up

Application::Application(AppServices services, QObject* parent)
    : QObject(parent)
{
#ifdef __GLIBC__
    // Large blocks (a decoded backdrop, a page's backing store) stay mapped blocks of their own,
    // returned to the system when freed. Left to itself the allocator raises this bar to the
    // largest block freed so far, so that the sign-in page's backdrop, decoded again at each
    // sign-out, lands in the heap and keeps its pages resident after the page has gone.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    ZoneDb::initialize();
    registerApplicationFonts();
    m_themeTokens = loadThemeTokens(services.assets ? *services.assets : bundledAssets());

    if (!services.store)
        throw ArgumentError("The host gave no protected store");
    std::shared_ptr<ProtectedStore> store = services.store;
    m_preferences
        = services.preferences ? services.preferences : std::make_shared<SettingsPreferences>();
    m_sessionStore = std::make_unique<SecureSessionStore>(std::move(store));
    if (services.api.origin.isEmpty())
        services.api.tls = serviceTls();
    m_api = std::make_unique<Api>(*m_sessionStore, services.api);
    AlarmDevice alarms = services.alarms;
    if (!alarms.audioChannel)
        alarms.audioChannel = services.prayerAudio;
    if (!alarms.notifications && services.notifier) {
        // A due reminder sounds through a player of its own, never the panel's preview player
        // that a refresh, a change of settings or the window coming forward stops.
        auto store = std::make_shared<NativePrayerSoundStore>(
            services.reminderAudio ? services.reminderAudio : alarms.audioChannel);
        auto player = std::make_shared<PrayerAudioPlayback>(store);
        m_reminders = std::make_shared<DesktopReminderService>(
            services.notifier,
            [player](std::string name) {
                // One sound at a time: a later reminder's sound replaces the one that plays.
                [](std::shared_ptr<PrayerAudioPlayback> player,
                    std::string name) -> QCoro::Task<void> {
                    try {
                        QCoro::Task<void> stopping = player->stop();
                        co_await std::move(stopping);
                        QCoro::Task<bool> playing
                            = player->play(std::move(name), [] { return true; });
                        co_await std::move(playing);
                    } catch (...) { }
                }(player, std::move(name));
            },
            [player] {
                [](std::shared_ptr<PrayerAudioPlayback> player) -> QCoro::Task<void> {
                    try {
                        QCoro::Task<void> stopping = player->stop();
                        co_await std::move(stopping);
                    } catch (...) { }
                }(player);
            },
            alarms.clock ? *alarms.clock : systemClock());
        alarms.notifications = m_reminders;
    }
    m_controller = std::make_unique<AppController>(*m_api, *m_preferences, std::move(alarms));

    m_protection
        = createProtection(*m_controller, services.windowsProtection, services.protection);
    holdProtection(m_protection);
}

Application::~Application()
{
    if (protectionSlot() == m_protection.get())
        holdProtection(nullptr);
}

void Application::show(QMainWindow* window)
{
    window->setWindowTitle(QStringLiteral("Tavrin"));
    // The brand mark on the first page draws the same pixels.
    window->setWindowIcon(QIcon(brandMark()));
    window->setCentralWidget(new TavrinApp(*m_controller, m_themeTokens));
}

QCoro::Task<void> Application::start()
{
    m_watch = std::make_unique<WatchSalahService>(*m_controller);
    m_watch->start();

    co_await m_controller->initialize();

    co_await m_protection->load();
    m_protection->startTicker();
    m_protection->startFilterIfProtected();

    ProtectionController* protection = m_protection.get();
    connect(m_controller.get(), &AppController::changed, protection,
        [protection] { protection->accountChanged(); });
    protection->accountChanged();
}

void runApp(int argc, char** argv, HostChannels channels)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    AppServices services;
    services.windowsProtection = channels.windowsProtection;
    services.notifier = channels.notifier;
    services.prayerAudio = channels.prayerAudio;
    services.reminderAudio = channels.reminderAudio;
    services.store = channels.store;
    // Lives as long as the application; the window (and the root view in it) goes first.
    auto* application = new Application(std::move(services), qApp);
    application->show(channels.window);
    application->start();
}

// ---------------------------------------------------------------------------------------------
// The splash and the start-up error

SplashPage::SplashPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("splash-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(this);
    outer->addWidget(scroll);

    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(0);
    BrandOptions light;
    light.light = true;
    layout->addWidget(brand(light, column), 0, Qt::AlignLeft);
    layout->addStretch(1);
    m_heading = heading(QString(), QColor(Qt::white), 42, column);
    m_heading->setObjectName(QStringLiteral("splash-heading"));
    layout->addWidget(m_heading);
    layout->addSpacing(16);
    m_tagline = lightLabel(16, 0.7, column);
    m_tagline->setObjectName(QStringLiteral("splash-tagline"));
    layout->addWidget(m_tagline);
    layout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new ProgressRing(column));
    m_loading = lightLabel(14, 0.7, column);
    m_loading->setObjectName(QStringLiteral("splash-loading"));
    row->addWidget(m_loading);
    row->addStretch();
    layout->addLayout(row);
    scroll->setWidget(column);
    // The scroll area fills what it holds; the arch and its shade must show through.
    column->setAutoFillBackground(false);
    render();

    // The green is there at once; the arch follows when decoded, and goes with the splash. Its
    // decode begins now on the worker, beside the rest of start-up: the sign-in page that takes
    // over when no session is stored shows the same picture and takes this decode's pixels.
    const QString path = QStringLiteral(":/assets/images/arch.jpg");
    m_arch = heldPicture(path);
    if (!m_arch) {
        loadPicture(this, path, [this, path](QImage picture) {
            m_arch = heldPicture(path);
            if (!m_arch)
                m_arch = holdPicture(path, std::move(picture));
            update();
        });
    }
}

void SplashPage::render()
{
    m_heading->setText(::tr(QStringLiteral("A place to belong.")));
    m_tagline->setText(::tr(QStringLiteral("Faith. Community. Everyday life.")));
    m_loading->setText(::tr(QStringLiteral("Loading…")));
}

void SplashPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), splashGreen);

    // The arch covers the page, cropped, held at the middle of its right edge.
    if (m_arch && !m_arch->isNull()) {
        const QImage& arch = *m_arch;
        const QSizeF scaled
            = QSizeF(arch.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(width() - scaled.width(), (height() - scaled.height()) / 2.0,
            scaled.width(), scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, arch);
    }

    QLinearGradient shade(0, 0, 0, height());
    QColor top = splashGreen;
    top.setAlphaF(0.2f);
    QColor bottom = splashGreen;
    bottom.setAlphaF(0.7f);
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);
    painter.fillRect(rect(), shade);
}

StartupError::StartupError(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("startup-error"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(this);
    column->setMaximumWidth(480);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(brand(BrandOptions(), column), 0, Qt::AlignHCenter);

    std::exception_ptr failure;
    if (const auto& held = controller.startupFailure())
        failure = std::make_exception_ptr(*held);
    m_message = new StateMessage(
        failure, [this] { m_controller.retryStartup(); }, std::nullopt, column);
    layout->addWidget(m_message);
    m_back = new QPushButton(column);
    m_back->setObjectName(QStringLiteral("startup-back-to-sign-in"));
    m_back->setProperty("variant", QStringLiteral("text"));
    connect(m_back, &QPushButton::clicked, this, [this] { m_controller.backToSignIn(); });
    layout->addWidget(m_back, 0, Qt::AlignHCenter);

    // Up to its greatest width, in the middle of the page both ways.
    auto* row = new QHBoxLayout;
    addCentred(row, column);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    connect(&controller, &AppController::changed, this, &StartupError::render);
    render();
}

void StartupError::render()
{
    m_message->render();
    m_back->setText(::tr(QStringLiteral("Back to sign in")));
}

// ---------------------------------------------------------------------------------------------
// The root view

TavrinApp::TavrinApp(AppController& controller, Json themeTokens, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_themeTokens(std::move(themeTokens))
    , m_screenFrame(new QWidget)
{
    setObjectName(QStringLiteral("tavrin-app"));
    setAutoFillBackground(true);
    useWrappedTextStyle();
    qApp->installEventFilter(new StartAlignedLabels(this));
    m_screenFrame->setObjectName(QStringLiteral("screen-frame"));
    m_screenFrame->setAutoFillBackground(true);
    auto* frameLayout = new QVBoxLayout(m_screenFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);

    AppController* accounts = &m_controller;
    m_scope = new AppRouteScope(
        [accounts](QWidget* context, QString path) {
            return openNativeAppRoute(context, *accounts, std::move(path));
        },
        m_screenFrame, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scope);

    connect(&controller, &AppController::changed, this, &TavrinApp::rebuild);
    connect(&TextScale::instance(), &TextScale::changed, this, &TavrinApp::followTextScale);
    rebuild();
}

TavrinApp::~TavrinApp()
{
    if (m_qtTranslator)
        QCoreApplication::removeTranslator(m_qtTranslator.get());
}

QString TavrinApp::identityKey() const
{
    const bool gated = m_controller.requiresProfileCompletion();
    return QStringList{QStringLiteral("live"),
        qstr(m_controller.accountId().value_or("signed-out")),
        QString::number(gated ? m_controller.profileGateEpoch() : 0),
        gated ? QStringLiteral("true") : QStringLiteral("false"),
        m_controller.completionNotice().value_or(QStringLiteral("null"))}
        .join(QLatin1Char(':'));
}

TavrinApp::Screen TavrinApp::chooseScreen() const
{
    if (m_controller.starting())
        return Screen::splash;
    if (m_controller.completionNotice())
        return Screen::notice;
    if (!m_controller.account())
        return m_controller.startupFailure() ? Screen::startupError : Screen::signIn;
    if (m_controller.requiresProfileCompletion())
        return Screen::profileCompletion;
    return Screen::home;
}

QWidget* TavrinApp::makeScreen(Screen screen, QWidget* holder)
{
    switch (screen) {
    case Screen::splash:
        return new SplashPage(holder);
    case Screen::notice:
        return new ProfileCompletionNotice(m_controller, holder);
    case Screen::startupError:
        return new StartupError(m_controller, holder);
    case Screen::signIn:
        return new AuthPage(m_controller, holder);
    case Screen::profileCompletion:
        return new ProfileCompletionPage(m_controller, holder);
    case Screen::home:
        return new HomeShell(m_controller, holder);
    }
    return nullptr;
}

void TavrinApp::rebuild()
{
    applyLanguage();
    wrapInLockHost();
    // The first screen is built under the theme, so that its widgets are polished once by the
    // style sheet rather than again when the sheet arrives above them.
    if (!m_themed)
        applyTheme();

    const QString identity = identityKey();
    const Screen screen = chooseScreen();
    if (!m_navigator || identity != m_identity) {
        // A new identity: nothing of the old one may survive, not even a sheet it left open.
        if (m_navigator) {
            m_navigator->hide();
            m_navigator->deleteLater();
        }
        m_identity = identity;
        m_screen = screen;
        // Each screen is built inside the navigator that holds it, at the window's size: built
        // apart and moved in, every widget of it would be polished again under the theme's
        // style sheet, and a page that arranges itself by its width would lay out the narrow
        // arrangement first only to replace it at the first resize.
        m_navigator = new Navigator(nullptr, m_screenFrame);
        m_navigator->setRootPage(makeScreen(screen, m_navigator));
        m_screenFrame->layout()->addWidget(m_navigator);
        m_navigator->show();
    } else if (screen != m_screen) {
        m_screen = screen;
        m_navigator->setRootPage(makeScreen(screen, m_navigator));
    }
    applyTheme();
}

QSize TavrinApp::minimumSizeHint() const
{
    // Not the least size of what is shown: that grows with the language and the page, also of
    // pages kept below the one shown. Taken by the window, it would keep the user from narrowing
    // it into the phone layout. The pages fit the phone's width at the text size and scroll
    // what does not fit.
    // While the prayer lock covers them, its view's: the corner timer's box is smaller still.
    const auto* host = qobject_cast<const PrayerLockHost*>(m_lockHost);
    if (host && host->covering())
        return host->minimumSizeHint();
    return leastWindow();
}

void TavrinApp::wrapInLockHost()
{
    ProtectionController* protection = protectionSlot();
    if (m_lockHost || !protection)
        return;
    m_scope->layout()->removeWidget(m_screenFrame);
    m_lockHost = new PrayerLockHost(*protection, m_screenFrame, m_scope);
    m_scope->layout()->addWidget(m_lockHost);
}

void TavrinApp::applyFont()
{
    // Text without a size of its own: the desktop's normal size times the user's text scale. Set
    // on the application, it reaches every widget, also those a style sheet polished.
    // It carries the language's faces too, so that a font made from nothing (a view's own
    // QFont) draws Bengali and Arabic in them rather than in whatever face the system falls to.
    static const QFont normal = QApplication::font();
    const QFont font = m_theme.font(m_language);
    QFont sized = normal;
    sized.setFamilies(font.families());
    if (normal.pointSizeF() > 0)
        sized.setPointSizeF(normal.pointSizeF() * textScaleFactor());
    else
        sized.setPixelSize(scaledTextSize(normal.pixelSize()));
    if (!(QApplication::font() == sized))
        QApplication::setFont(sized);
    setFont(font);
    // Menus and tool tips are windows of their own and do not inherit the window's font: they take
    // its faces (at their own size), or they would draw emoji (the reaction menu) and Bengali or
    // Arabic from a single system face.
    QFont faces = QApplication::font("QMenu");
    faces.setFamilies(font.families());
    QApplication::setFont(faces, "QMenu");
    QFont tips = QToolTip::font();
    tips.setFamilies(font.families());
    QToolTip::setFont(tips);
}

void TavrinApp::followTextScale()
{
    // The scroll areas measure their contents once, when every view has its new sizes, rather
    // than at each sheet put back while the views under them still have their old ones.
    std::optional<ScrollAreaStylesHeld> measuredOnce;
    if (m_themed) {
        applyFont();
        // Widgets polished by the style sheet keep the font they were polished with; polishing
        // them again hands them the new size, and the sheets' own sizes are made at the new one.
        // Taking the sheet away tells no widget that its style changed: putting it back does,
        // and what each would do at the first it does again at the second.
        setStyleSheetUntold(this, QString());
        measuredOnce.emplace();
        setStyleSheet(scaledStyleSheet(m_theme.styleSheet()));
        // Polishing put back the palette the root itself had before it was first polished.
        setPalette(m_theme.palette());
        if (m_phoneThemed)
            m_screenFrame->setStyleSheet(scaledStyleSheet(m_mobileTheme.styleSheet()));
    }
    // The window's least width follows the text size.
    updateGeometry();
    // Views with sizes of their own take the new ones first: this runs before they hear of the
    // change themselves, and the pass below lays them out by their sizes.
    applyTextScale(this);
    measuredOnce.reset();
    // Every view that arranges itself by its width and the text size does so again, as at a
    // resize. Views that make their parts anew at a resize drop the old ones only later.
    const QList<QWidget*> found = findChildren<QWidget*>();
    QList<QPointer<QWidget>> views(found.begin(), found.end());
    for (const QPointer<QWidget>& view : views) {
        if (!view)
            continue;
        QResizeEvent same(view->size(), view->size());
        QCoreApplication::sendEvent(view, &same);
    }
}

void TavrinApp::applyLanguage()
{
    const QString code = m_controller.languageCode();
    if (code == m_language)
        return;
    const bool leavingBengali = m_language == QLatin1String("bn");
    m_language = code;
    setInterfaceLanguage(code);
    QLocale::setDefault(QLocale(code));
    // The faces first: the locale and direction changes below make views build their texts anew
    // at once, and what they build takes the faces in effect then and keeps them.
    if (m_themed) {
        applyFont();
        // Views kept from before take the faces only when told. Shaped in faces not led by
        // Bengali, Bengali text makes the toolkit complain, while every other text shapes in
        // Bengali faces: so Bengali faces reach the views before their texts turn Bengali, and
        // other faces only once the views hold their new texts and have dropped their old
        // parts, after everything else this change posts.
        if (leavingBengali)
            QCoreApplication::postEvent(this, new FacesChanged(true), Qt::LowEventPriority);
        else
            spreadFaces();
    }
    // Widgets made before this keep the locale they were made with; the window was made first.
    setLocale(QLocale(code));
    setLayoutDirection(code == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);

    // The toolkit's own texts (context menus, dialogs) in the same language, where Qt has them.
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    if (code != QLatin1String("en")) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QStringLiteral("qtbase_") + code,
                QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator.get());
            m_qtTranslator = std::move(translator);
        }
    }
    // Windows of their own (menus, drop-down lists) take the application's direction. Qt would
    // take it from its own translation, when it has one; set here, it always follows the
    // interface language.
    QGuiApplication::setLayoutDirection(layoutDirection());
}

void TavrinApp::spreadFaces()
{
    // The application's font reaches the windows only, and a view polished by the style sheet
    // passes no change of font on to what it holds: each view is told on its own, as the
    // toolkit tells them all when fonts are set per class. A view with faces of its own keeps
    // them.
    const QList<QWidget*> views = findChildren<QWidget*>();
    for (QWidget* view : views) {
        QEvent changed(QEvent::ApplicationFontChange);
        QCoreApplication::sendEvent(view, &changed);
    }
}

bool TavrinApp::event(QEvent* event)
{
    if (event->type() == FacesChanged::type()) {
        // Old parts that views let go when they took their new texts are deleted in the pass of
        // the event loop after the one that took them: told before then, those still holding
        // Bengali would shape it anew in the new faces.
        if (static_cast<FacesChanged*>(event)->again)
            QCoreApplication::postEvent(this, new FacesChanged(false), Qt::LowEventPriority);
        else
            spreadFaces();
        return true;
    }
    return QWidget::event(event);
}

void TavrinApp::applyTheme()
{
    const AppPalette palette = AppPalette::from(m_themeTokens, m_controller.paletteKey());
    const bool phone = phoneLayout(QSize(window()->width(), window()->height()))
        && m_controller.paletteKey() == QLatin1String("green");
    const QString key = m_controller.paletteKey();

    const bool paletteChanged = key != m_themeKey;
    if (!m_themed || paletteChanged) {
        // The first theme is there from the first frame; later ones fade in over 200 ms from
        // the window as it is now.
        if (m_themed && isVisible()) {
            const QPixmap shown = grab();
            delete m_fade;
            m_fade = new PaletteFade(shown, m_scope, this);
        }
        const AppTheme theme = palette.theme();
        const QString sheet = scaledStyleSheet(theme.styleSheet());
        applyFont();
        // The palette before the style sheet: widgets that the sheet polishes keep the palette
        // they had then, so each is polished once, in the new colours. Views that follow the
        // theme are told once both are in place (below), and so restyle themselves once.
        setThemePalette(theme.palette());
        const bool coloursOnly = restyle(this, sheet);
        // Polishing put back the palette the root itself had before it was last polished.
        setPalette(theme.palette());
        if (coloursOnly) {
            // What the held style changes would have drawn again: the window, and the menus and
            // dialogs open in windows of their own.
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (shown->isVisible())
                    shown->update();
            }
        }
        m_theme = theme;
        m_themeKey = key;
    }

    if (!m_themed || paletteChanged || phone != m_phoneThemed) {
        // Screens re-render on the palette change below and ask for the theme in effect then.
        m_phoneThemed = phone;
        // A sheet put on the screens tells each scroll area before its content is polished,
        // and again for each sheet above it: they measure their contents once, at the end.
        const ScrollAreaStylesHeld measuredOnce;
        if (phone) {
            m_mobileTheme = palette.mobileTheme();
            m_screenFrame->setPalette(m_mobileTheme.palette());
            m_screenFrame->setStyleSheet(scaledStyleSheet(m_mobileTheme.styleSheet()));
        } else if (!m_screenFrame->styleSheet().isEmpty()) {
            // Only when the phone theme was on: even an empty sheet set again polishes every
            // widget of the screens once more.
            m_screenFrame->setPalette(QPalette());
            m_screenFrame->setStyleSheet(QString());
        }
        // Widgets under a style sheet keep the application's palette, so the frame's new one
        // reaches no screen by itself; views that draw with theme colours are told, those of
        // the screens and any other below the root.
        for (QWidget* widget : findChildren<QWidget*>()) {
            QEvent changed(QEvent::PaletteChange);
            QCoreApplication::sendEvent(widget, &changed);
        }
    }
    m_phoneThemed = phone;
    m_themed = true;
}

void TavrinApp::setThemePalette(const QPalette& palette)
{
    setPalette(palette);
    // Widgets under a style sheet take the application's palette rather than their parent's, so
    // the theme's colours are the application's too (there is one window).
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette);
}

void TavrinApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool phone = phoneLayout(QSize(window()->width(), window()->height()))
        && m_controller.paletteKey() == QLatin1String("green");
    if (phone != m_phoneThemed)
        applyTheme();
}
