/*
 * Builds the account holder's own profile page and the panel that removes one of its pictures.
 * Each change the controller signals leads to render(), which reads the account once and has the
 * card methods build a fresh content widget, wide or narrow. Size and show events go to
 * followWidth(), which calls render() only when the window has crossed a width of 640. The inline
 * editor stands outside the rebuilt content and is only shown or hidden. RemovePhotoPanel works
 * the same way on a smaller scale: its step state changes, and its own render() puts that state on
 * the screen.
 */
#include "screens/profile.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/photo.h"
#include "core/photo_picker.h"
#include "core/profile_media.h"
#include "core/public_profile.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/account_settings.h"
#include "screens/follow_list.h"
#include "screens/people_views.h"
#include "screens/profile_photo.h"
#include "screens/public_profile.h"
#include "screens/saved_posts.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/form_step.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"
#include "widgets/language_menu.h"
#include "widgets/list_row.h"
#include "widgets/navigator.h"
#include "widgets/profile_image.h"
#include "widgets/profile_titles.h"
#include "widgets/salah_workspace.h"
#include "widgets/theme_follow.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One audience choice: the value as the account stores it, and the English label that goes through
// tr() when it is shown.
struct Visibility
{
    const char* value;
    const char* label;
};

// Ordered from the most open to the strictest. The index is the rank that visibilityRank() returns
// and visibilityLabel() reads back, so moving an entry changes which audience counts as stricter,
// and adding one means adjusting the limits inside visibilityRank().
const Visibility visibilities[]
    = {{"public", "Public"}, {"followers", "Followers"}, {"private", "Only me"}};

// The sections in the order the page lists them, with the account field each governs.
struct Section
{
    // Looks the section up in the account's section_visibility object, and ends up in the object
    // names of the About card's lines.
    const char* key;
    // Where the section's text is read from. It differs from the key for two of the three: "work"
    // reads "occupation" and "address" reads "location_label".
    const char* field;
    const char* label;
};

const Section sections[] = {
    {"education", "education", "Education"},
    {"work", "occupation", "Occupation"},
    {"address", "location_label", "Location"},
};

// Makes an empty card and hands its vertical layout back through `layout`, overwriting whatever
// the caller passed in. The frame has no parent yet: it gets one, and with it an owner, when the
// caller adds it to a layout that belongs to a widget.
QFrame* card(const QString& key, int margins, QVBoxLayout*& layout)
{
    auto* frame = new QFrame;
    frame->setObjectName(key);
    frame->setProperty("variant", QStringLiteral("card"));
    layout = new QVBoxLayout(frame);
    layout->setContentsMargins(margins, margins, margins, margins);
    layout->setSpacing(0);
    return frame;
}

// An `icon` of 0 gives a button with text alone.
QPushButton* outlined(const QString& text, const QString& key, char16_t icon, QWidget* parent)
{
    QPushButton* button = keyedButton(text, key, QStringLiteral("outlined"), parent);
    if (icon) {
        // The icon in the theme's primary, the colour of an outlined button's label.
        themedGlyphIcon(button, icon, &ColorScheme::primary);
    }
    return button;
}

// The cover's stand-in on wide windows: light green on the left to sand on the right, whatever
// the reading direction.
class CoverGradient : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Painter coordinates do not mirror in a right-to-left layout, so x = 0 is the left edge
        // in every language. Taking width() on each paint stretches the two colours over the whole
        // cover at any size.
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor(0xDC, 0xEE, 0xE7));
        gradient.setColorAt(1, QColor(0xF5, 0xEA, 0xD0));
        painter.fillRect(rect(), gradient);
    }
};

// A cover at the ratio 1600 to 592 of its width.
class NarrowCover : public QWidget
{
public:
    // Takes over `image`: adding it to the layout makes it a child of this widget, and with no
    // margins it fills the cover edge to edge.
    explicit NarrowCover(QWidget* image)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(image);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    bool hasHeightForWidth() const override { return true; }
    // Multiplies before dividing, because 592 / 1600 alone is 0 in whole numbers. A width of 400
    // gives 148, and 360 gives 133, the fraction being dropped.
    int heightForWidth(int width) const override { return width * 592 / 1600; }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Pins the height to the width just received, so the ratio holds even where a surrounding
        // layout does not ask heightForWidth(). The change of height brings another resize event,
        // but at the same width it computes the same height and the sequence ends there.
        setFixedHeight(heightForWidth(width()));
    }
};

// The wide header's picture area: the cover across the top 176, the round photo over its lower
// edge, 24 from the start side and touching the bottom.
class WideHeaderArea : public QWidget
{
public:
    explicit WideHeaderArea(QWidget* parent)
        : QWidget(parent)
    {
        // The cover's 176 plus 40 below it, into which the lower part of the photo hangs.
        setFixedHeight(216);
    }
    // `photo` must already have its final size, since place() works from its current width.
    // Neither pointer may be null.
    void setParts(QWidget* cover, QWidget* photo)
    {
        m_cover = cover;
        m_photo = photo;
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        // A resize can arrive before setParts() has been called; there is nothing to place then.
        if (!m_cover)
            return;
        m_cover->setGeometry(0, 0, width(), 176);
        const int side = m_photo->width();
        // Geometry set by hand is not mirrored by Qt, so the start side is worked out here. With a
        // width of 800 and a photo of 96, x is 24 from left to right and 800 - 24 - 96 = 680 from
        // right to left.
        const int x = layoutDirection() == Qt::RightToLeft ? width() - 24 - side : 24;
        // The photo is taken as square, its width standing for its height. At 96 its top is at 216
        // - 96 = 120, so 56 of it cover the picture and 40 hang below.
        m_photo->move(x, height() - side);
        // Keeps the photo in front of the cover, whatever order the two were created in.
        m_photo->raise();
    }

    QWidget* m_cover = nullptr;
    QWidget* m_photo = nullptr;
};

// The default picker of the page. The context comes by value as a QPointer, so the suspended
// coroutine keeps its own copy, which turns null if the page is destroyed meanwhile.
QCoro::Task<std::optional<QByteArray>> pickWithDialog(QPointer<QWidget> context)
{
    // Lives in the coroutine's frame until the awaited choice is finished. Returning the task of
    // choosePhoto() without awaiting it here would destroy the picker while it is still in use.
    DialogPhotoPicker picker(context);
    QCoro::Task<std::optional<QByteArray>> chosen = choosePhoto(picker);
    co_return co_await std::move(chosen);
}

} // namespace

// Gives 0 for "public", 1 for "followers" and 2 for everything else. A value that is not known,
// such as an empty text, therefore ranks with "private" and is never taken for a wider audience
// than it names.
int visibilityRank(const std::string& value)
{
    for (int rank = 0; rank < 2; ++rank) {
        if (value == visibilities[rank].value)
            return rank;
    }
    return 2;
}

// Goes through the rank, so the index is within the table for any input, and an unknown value
// reads "Only me".
QString visibilityLabel(const std::string& value)
{
    return ::tr(QString::fromLatin1(visibilities[visibilityRank(value)].label));
}

QString sectionLabel(const std::string& section)
{
    for (const Section& entry : sections) {
        if (section == entry.key)
            return ::tr(QString::fromLatin1(entry.label));
    }
    // A key outside the table is shown as it is, untranslated, instead of leaving the label blank.
    return qstr(section);
}

// Finds who can see a section: the stricter of the profile's visibility and the section's own.
// With the profile at "followers" (1), a section set to "public" (0) stays at "followers", while
// one set to "private" (2) gives "private". A section can narrow the audience but not widen it.
std::string effectiveProfileVisibility(const Json& account, const std::string& section)
{
    const Json& profileValue = valueAt(account, "profile_visibility");
    // An account with no profile visibility counts as "followers", the same default aboutCard()
    // uses for its first line; the two have to agree.
    const std::string profile = profileValue.is_null() ? "followers" : textOf(profileValue);
    // Kept in a named local so that a reference taken from it below stays valid until the function
    // returns.
    const Json entries = object(valueAt(account, "section_visibility"));
    const Json& sectionValue = valueAt(entries, section);
    // A section without its own setting inherits the profile's, which makes the ranks equal and
    // returns the profile's value.
    const std::string own = sectionValue.is_null() ? profile : textOf(sectionValue);
    return visibilityRank(own) > visibilityRank(profile) ? own : profile;
}

// ---------------------------------------------------------------------------------------------
// The page

ProfilePage::ProfilePage(
    AppController& controller, std::function<void()> openSalah, Picker picker, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_openSalah(std::move(openSalah))
    , m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("profile-page"));
    // With no picker given, the file dialog is used. The lambda holds a QPointer and passes it on
    // by value, so the coroutine it starts does not depend on the lambda or on the page staying
    // alive.
    if (!m_picker) {
        QPointer<QWidget> self(this);
        m_picker = [self] { return pickWithDialog(self); };
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(this);
    outer->addWidget(scroll);
    auto* holder = new QWidget;
    m_list = new QVBoxLayout(holder);
    m_list->setContentsMargins(24, 24, 24, 24);
    // The rebuilt part of the page above the inline editor's card, which is made once: the
    // editor is never taken out of the window, so a change of the account or of the width keeps
    // what the user typed in it and the keyboard focus.
    auto* body = new QWidget(holder);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    QVBoxLayout* inner = nullptr;
    // The card starts out in m_body at index 0; render() then inserts its content at that index,
    // which pushes the editor below it.
    m_editorCard = card(QStringLiteral("profile-editor-card"), 20, inner);
    inner->addWidget(new ProfileForm(m_controller, true));
    m_body->addWidget(m_editorCard);
    m_list->addWidget(body);
    // Takes up the spare height, so a short page stays at the top of the scroll area.
    m_list->addStretch();
    scroll->setWidget(holder);
    connect(&controller, &AppController::changed, this, &ProfilePage::render);
    // Must come after m_body and m_editorCard exist, as render() uses both. A page made without a
    // parent is its own window() at this point, so the layout chosen now may not suit the real
    // window; showEvent() checks it again.
    render();
}

void ProfilePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followWidth();
}

void ProfilePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page kept hidden under another tab may have been rebuilt at another width (a change of
    // the account re-renders it) and come back at its old size, with no resize to tell it.
    followWidth();
    // The page can be shown in a different window from last time. The filter moves along with it,
    // so that only the current window's resizes are followed, and repeated shows in one window do
    // nothing here.
    if (m_window != window()) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
}

bool ProfilePage::eventFilter(QObject* watched, QEvent* event)
{
    // The layout goes by the window's width, which can cross the line while the page keeps its
    // own size.
    if (watched == m_window && event->type() == QEvent::Resize && isVisible())
        followWidth();
    // The event is only observed, and the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Rebuilds only when the answer to "is it wide" changes: going from 700 to 800 does nothing, going
// from 640 to 639 switches to the narrow page. Rebuilding at every resize step would throw away
// and recreate all the cards while the user drags the window's edge.
void ProfilePage::followWidth()
{
    if (m_wide != (window()->width() >= 640))
        render();
}

// Builds the complete new content first and swaps it in at the end. Everything under m_content is
// replaced, so no state the user could lose may be kept in those widgets, and no pointer to them
// may be held across a call.
void ProfilePage::render()
{
    // Comes first because headerCard() reads m_wide to choose its own layout, and followWidth()
    // compares against it later.
    m_wide = window()->width() >= 640;
    // A copy that lives only for this call. The card methods borrow it, so their click handlers
    // capture the single values they need and not the account.
    const Json account = object(m_controller.account().value_or(Json()));
    auto* content = new QWidget;
    content->setObjectName(
        m_wide ? QStringLiteral("profile-wide") : QStringLiteral("profile-narrow"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_controller.photoPickInterrupted()) {
        column->addWidget(
            plainLine(::tr(QStringLiteral(
                          "Photo selection was interrupted. Please choose your photo again.")),
                content));
        column->addSpacing(16);
    }

    if (m_wide) {
        column->addWidget(heading(::tr(QStringLiteral("Profile"))));
        column->addSpacing(16);
        column->addWidget(headerCard(account));
        column->addSpacing(16);
        // Nothing else on a wide window leads to the saved posts, the follow lists or the own
        // posts: the same row as the narrow page's.
        column->addWidget(listButtons(account));
        column->addSpacing(16);
    } else {
        column->addWidget(headerCard(account));
        column->addSpacing(16);
        column->addWidget(aboutCard(account));
        column->addSpacing(16);
        column->addWidget(listButtons(account));
        column->addSpacing(16);
        column->addWidget(accountRows());
        column->addSpacing(16);
        column->addWidget(appearanceCard());
        column->addSpacing(16);
        column->addWidget(linkRows());
        column->addSpacing(24);
        QPushButton* signOutButton = outlined(::tr(QStringLiteral("Sign out")),
            QStringLiteral("profile-sign-out"), Icons::logout, content);
        connect(signOutButton, &QPushButton::clicked, this, [this] { signOut(); });
        column->addWidget(signOutButton, 0, Qt::AlignLeading);
    }

    if (m_content) {
        // Out of sight at once: the two layouts never show together, not even for a frame.
        m_content->hide();
        // Deleted later and not at once, because render() can run while a control inside the old
        // content is still handling the click or choice that led to the change. Deleting it
        // directly would destroy that control in the middle of its own signal.
        m_content->deleteLater();
    }
    m_content = content;
    // Index 0 keeps the content above the editor's card. The insertion also gives the content its
    // parent.
    m_body->insertWidget(0, content);
    // A widget added to a parent that is already visible starts hidden. Showing it here makes it
    // appear in the same step in which the old content went.
    content->show();
    // Kept out of sight on a narrow window, with what the user typed, until the window widens.
    m_editorCard->setVisible(m_wide);
}

// The card has no margins of its own, so the cover reaches its edges; the text below is inset by
// the margins set on `lines` in each branch.
QWidget* ProfilePage::headerCard(const Json& account)
{
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(QStringLiteral("profile-header"), 0, layout);
    // An account without a name has an empty one, and its initials circle a question mark.
    const QString name = shownText(valueAt(account, "display_name"));
    const std::optional<std::string> handle = stringAt(account, "handle");
    AppController& controller = m_controller;

    auto* details = new QWidget(frame);
    auto* lines = new QVBoxLayout(details);
    lines->setSpacing(4);
    if (m_wide) {
        auto* area = new WideHeaderArea(frame);
        auto* cover = new ProfileImage(
            controller, QStringLiteral("cover"), [] { return new CoverGradient; }, {}, area);
        cover->setObjectName(QStringLiteral("profile-cover"));
        auto* ring = new QFrame(area);
        ring->setFixedSize(96, 96);
        // The radius of 48 is half of 96, which makes the square frame a circle. Its border has
        // the surface colour, so it reads as a gap between the photo and the cover.
        themedStyleSheet(ring, [](const AppTheme& theme) {
            return QStringLiteral("QFrame { border: 4px solid %1; border-radius: 48px; }")
                .arg(theme.scheme.surface.name());
        });
        auto* photo = new ProfileImage(
            controller, QStringLiteral("avatar"), [name] { return avatar(name, 44); },
            {PictureOptions::round}, ring);
        photo->setObjectName(QStringLiteral("profile-avatar"));
        // 96 less the 4 of border on both sides leaves 88. The 44 given to avatar() is half of
        // that, as 36 is half of 72 in the narrow layout; change each pair together.
        photo->setGeometry(4, 4, 88, 88);
        // Called only once the ring has its fixed size, which the placing relies on.
        area->setParts(cover, ring);
        layout->addWidget(area);
        lines->setContentsMargins(24, 8, 24, 20);
        QLabel* shownName = plainLine(name, details, true, 18);
        shownName->setObjectName(QStringLiteral("profile-name"));
        lines->addWidget(shownName);
    } else {
        auto* cover = new NarrowCover(new ProfileImage(controller, QStringLiteral("cover"), [] {
            auto* plain = new QWidget;
            plain->setAutoFillBackground(true);
            QPalette colours = plain->palette();
            colours.setColor(QPalette::Window, QColor(0x07, 0x2E, 0x27));
            plain->setPalette(colours);
            return plain;
        }));
        cover->setObjectName(QStringLiteral("profile-cover"));
        layout->addWidget(cover);
        lines->setContentsMargins(24, 24, 24, 24);
        auto* photo = new ProfileImage(
            controller, QStringLiteral("avatar"), [name] { return avatar(name, 36); },
            {PictureOptions::round}, details);
        photo->setObjectName(QStringLiteral("profile-avatar"));
        photo->setFixedSize(72, 72);
        lines->addWidget(photo);
        lines->addSpacing(16);
        QLabel* shownName = valueHeading(name);
        shownName->setObjectName(QStringLiteral("profile-name"));
        lines->addWidget(shownName);
    }
    // Without a handle the line is left out, so a lone "@" is not shown.
    if (handle && !handle->empty()) {
        QLabel* line = plainLine(QStringLiteral("@") + qstr(*handle), details);
        line->setObjectName(QStringLiteral("profile-handle"));
        lines->addWidget(line);
    }
    lines->addWidget(new ProfileTitles(account, details));
    lines->addSpacing(12);
    lines->addWidget(pictureActions(account));
    // Only the narrow page needs this button, since the wide one has the editor below the header.
    // The form opened here is a separate one, made on each click.
    if (!m_wide) {
        QPushButton* edit = outlined(::tr(QStringLiteral("Edit profile")),
            QStringLiteral("profile-edit"), Icons::edit, details);
        connect(edit, &QPushButton::clicked, this,
            [this] { salahPanel(this, new ProfileForm(m_controller, false)); });
        lines->addSpacing(12);
        lines->addWidget(edit, 0, Qt::AlignLeading);
    }
    layout->addWidget(details);
    return frame;
}

// `purpose` ties the parts together: for "avatar" it gives the button names "profile-photo-avatar"
// and "profile-remove-avatar", the account field "avatar_url", and the picture the opened panel
// works on.
QWidget* ProfilePage::pictureActions(const Json& account)
{
    auto* row = new ChipRow(nullptr, 8);
    row->setObjectName(QStringLiteral("profile-picture-actions"));
    struct Picture
    {
        const char* purpose;
        const char* label;
        const char* removeLabel;
        char16_t icon;
    };
    const Picture pictures[] = {
        {"avatar", "Profile photo", "Remove profile photo", glyph(u"account_circle")},
        {"cover", "Cover photo", "Remove cover photo", glyph(u"panorama")},
    };
    for (const Picture& picture : pictures) {
        const QString purpose = QString::fromLatin1(picture.purpose);
        QPushButton* change = outlined(::tr(QString::fromLatin1(picture.label)),
            QStringLiteral("profile-photo-") + purpose, picture.icon, row);
        connect(change, &QPushButton::clicked, this, [this, purpose] {
            salahPanel(this, new ProfilePhotoEditor(m_controller, purpose, m_picker));
        });
        row->add(change);
        const Json& address = valueAt(account, purpose.toStdString() + "_url");
        // No address means there is no picture to remove, so only the button for choosing one is
        // offered.
        if (address.is_null())
            continue;
        QPushButton* remove = keyedButton(::tr(QString::fromLatin1(picture.removeLabel)),
            QStringLiteral("profile-remove-") + purpose, QStringLiteral("text"), row);
        connect(remove, &QPushButton::clicked, this,
            [this, purpose] { salahPanel(this, new RemovePhotoPanel(m_controller, purpose)); });
        row->add(remove);
    }
    return row;
}

// Lists the sections that have text, each with the audience that results once the profile's own
// visibility is taken into account. A location set to "public" on a "followers" profile is
// therefore labelled "Followers".
QWidget* ProfilePage::aboutCard(const Json& account)
{
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(QStringLiteral("profile-about"), 20, layout);
    layout->addWidget(heading(::tr(QStringLiteral("About")), std::nullopt, 20));
    layout->addSpacing(12);
    const Json& profileValue = valueAt(account, "profile_visibility");
    const std::string profile = profileValue.is_null() ? "followers" : textOf(profileValue);
    QLabel* visibility = plainLine(::tr(QStringLiteral("Profile visibility")) + QStringLiteral(": ")
            + visibilityLabel(profile),
        frame);
    visibility->setObjectName(QStringLiteral("profile-visibility-line"));
    layout->addWidget(visibility);
    for (const Section& section : sections) {
        const Json& value = valueAt(account, section.field);
        const QString text = value.is_null() ? QString() : qstr(textOf(value));
        // Skips the section before its spacing is added, so an empty one leaves no gap.
        if (text.isEmpty())
            continue;
        const QString key = QStringLiteral("profile-about-") + QString::fromLatin1(section.key);
        layout->addSpacing(16);
        layout->addWidget(plainLine(::tr(QString::fromLatin1(section.label)), frame, true));
        QLabel* shown = plainLine(text, frame);
        shown->setObjectName(key);
        layout->addWidget(shown);
        QLabel* who = plainLine(
            visibilityLabel(effectiveProfileVisibility(account, section.key)), frame, false, 12);
        who->setObjectName(key + QStringLiteral("-visibility"));
        layout->addWidget(who);
    }
    return frame;
}

QWidget* ProfilePage::listButtons(const Json& account)
{
    auto* row = new ChipRow(nullptr, 12);
    const char16_t people = glyph(u"people");
    // False comes first, so the followers button stands before the following button.
    for (const bool following : {false, true}) {
        QPushButton* button = outlined(ft(following ? "people.following" : "people.followers"),
            following ? QStringLiteral("profile-following") : QStringLiteral("profile-followers"),
            people, row);
        connect(button, &QPushButton::clicked, this, [this, following] {
            // Looked up at the click and not when the button is made, because the page is built
            // before it is placed. Outside a navigator the click does nothing.
            if (Navigator* navigator = Navigator::of(this))
                navigator->push(new FollowListPage(m_controller, following));
        });
        row->add(button);
    }
    Json person = {{"handle", valueAt(account, "handle")}};
    // The id is added as text only when there is one, leaving personIdentifier() to work with the
    // handle otherwise. If it finds nothing usable, the Posts button is left out.
    if (!valueAt(account, "id").is_null())
        person["user_id"] = textOf(valueAt(account, "id"));
    if (const std::optional<std::string> identifier = personIdentifier(person)) {
        const QString target = qstr(*identifier);
        QPushButton* posts = outlined(
            ::tr(QStringLiteral("Posts")), QStringLiteral("profile-posts"), glyph(u"article"), row);
        connect(posts, &QPushButton::clicked, this,
            [this, target] { openPerson(this, m_controller, target); });
        row->add(posts);
    }
    QPushButton* saved = outlined(
        ::tr(QStringLiteral("Saved")), QStringLiteral("profile-saved"), Icons::bookmark, row);
    connect(saved, &QPushButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->push(new SavedPostsPage(m_controller));
    });
    row->add(saved);
    return row;
}

QWidget* ProfilePage::accountRows()
{
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(QStringLiteral("profile-account-rows"), 0, layout);
    auto* worship = new ListRow(QStringLiteral("profile-worship"), iconLabel(Icons::lock, 22),
        ::tr(QStringLiteral("My worship activity")), ::tr(QStringLiteral("Only you")),
        rowChevron(frame), frame);
    connect(worship, &QAbstractButton::clicked, this, [this] {
        // The callback is optional; without one the row is still shown but does nothing.
        if (m_openSalah)
            m_openSalah();
    });
    layout->addWidget(worship);
    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* password = new ListRow(QStringLiteral("profile-password"), iconLabel(Icons::password, 22),
        ::tr(QStringLiteral("Change password")), std::nullopt, rowChevron(frame), frame);
    connect(password, &QAbstractButton::clicked, this,
        [this] { sheet(this, new PasswordForm(m_controller)); });
    layout->addWidget(password);
    auto* sessions = new ListRow(QStringLiteral("profile-sessions"), iconLabel(Icons::devices, 22),
        ::tr(QStringLiteral("Sessions and devices")), std::nullopt, rowChevron(frame), frame);
    connect(sessions, &QAbstractButton::clicked, this,
        [this] { sheet(this, new SessionsPanel(m_controller)); });
    layout->addWidget(sessions);
    return frame;
}

QWidget* ProfilePage::appearanceCard()
{
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(QStringLiteral("profile-appearance"), 20, layout);
    layout->addWidget(heading(::tr(QStringLiteral("Appearance")), std::nullopt, 20));
    layout->addSpacing(14);
    layout->addWidget(paletteChips(m_controller, frame, 10));
    layout->addSpacing(22);
    layout->addWidget(plainLine(::tr(QStringLiteral("Language")), frame, true));
    // Made anew on every render, so it always starts from the current locale.
    layout->addWidget(languageDropDown(m_controller, QStringLiteral("profile-language"), frame));
    return frame;
}

QWidget* ProfilePage::linkRows()
{
    QVBoxLayout* layout = nullptr;
    QFrame* frame = card(QStringLiteral("profile-links"), 0, layout);
    const std::pair<const char*, const char*> links[]
        = {{"Privacy", "/privacy"}, {"Terms", "/terms"}, {"Help", "/about"}};
    for (const auto& [label, path] : links) {
        // The path serves twice. "/privacy" without its first character gives the name
        // "profile-link-privacy", and after the language code it gives the address, for example
        // "/en/privacy".
        const QString route = QString::fromLatin1(path);
        auto* row = new ListRow(QStringLiteral("profile-link-") + route.mid(1), nullptr,
            ::tr(QString::fromLatin1(label)), std::nullopt, iconLabel(glyph(u"open_in_new"), 18),
            frame);
        connect(row, &QAbstractButton::clicked, this, [this, route] {
            // The language code is read at the click, so the link opens in the language in use at
            // that moment.
            openAppRoute(this, QStringLiteral("/") + m_controller.languageCode() + route);
        });
        layout->addWidget(row);
    }
    return frame;
}

// The button's handler does not wait for the returned task. A QCoro task starts running when it is
// called and goes on after its handle is dropped.
QCoro::Task<void> ProfilePage::signOut()
{
    QCoro::Task<void> leaving = confirmSignOut(this, m_controller);
    co_await std::move(leaving);
}

// ---------------------------------------------------------------------------------------------
// Removing a picture

RemovePhotoPanel::RemovePhotoPanel(AppController& controller, QString purpose, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_purpose(std::move(purpose))
{
    setObjectName(QStringLiteral("remove-photo-panel"));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text = plainNote(QStringLiteral("remove-photo-text"), body);
    layout->addWidget(m_text);
    m_message = new MessageSlot(body);
    layout->addWidget(m_message);
    // Made without text; render() fills it in and changes it as the step proceeds.
    m_remove
        = keyedButton(QString(), QStringLiteral("remove-photo"), QStringLiteral("filled"), this);
    connect(m_remove, &QPushButton::clicked, this, [this] { remove(); });
    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = m_remove;
    m_frame = SalahFormFrame::fill(this, parts);
    connect(&controller, &AppController::changed, this, &RemovePhotoPanel::render);
    // Needs m_frame, m_text, m_message and m_remove, so it has to stay last.
    render();
}

// Sets everything from m_purpose and m_step on each call, the texts included, so a change
// signalled by the controller also brings them into the current language. Any purpose other than
// "avatar" gets the cover's title.
void RemovePhotoPanel::render()
{
    m_frame->setTitle(m_purpose == QLatin1String("avatar")
            ? ::tr(QStringLiteral("Remove profile photo"))
            : ::tr(QStringLiteral("Remove cover photo")));
    // While the removal is under way the frame cannot be closed and the button below is disabled,
    // so the panel stays in place until the outcome can be shown.
    m_frame->setClosable(!m_step.busy);
    m_text->setText(::tr(QStringLiteral(
        "This removes the photo from your profile. The file remains in your media library.")));
    // Clearing matters as much as setting: a message from a failed attempt would otherwise stay on
    // the panel during the next one.
    if (m_step.failure)
        m_message->set(QStringLiteral("remove-photo-failure"), m_step.failure);
    else
        m_message->clear();
    m_remove->setText(
        m_step.busy ? ::tr(QStringLiteral("Saving…")) : ::tr(QStringLiteral("Remove photo")));
    m_remove->setEnabled(!m_step.busy);
}

QCoro::Task<void> RemovePhotoPanel::remove()
{
    // Guards against a second start while one is running, whatever triggers it; the disabled
    // button alone covers only clicks.
    if (m_step.busy)
        co_return;
    // Hands over the step state with three callbacks: one redraws the panel from that state, one
    // asks for the removal of the picture named by m_purpose, and one closes the panel through its
    // navigator, if it has one.
    QCoro::Task<void> removing = runFormStep(
        this, m_step, [this] { render(); },
        [this] { return removeProfilePhoto(m_controller, utf8(m_purpose)); },
        [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->close(this, true);
        },
        true);
    co_await std::move(removing);
}
