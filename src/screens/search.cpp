/*
 * Runs one search for a fixed query and shows the reply as rows grouped by section. load() clears
 * the old outcome, waits for the reply and stores either m_result or m_error; render() then
 * rebuilds the column from those two, with neither set meaning that progress is shown. The
 * controller's changed signal only redraws, which also rebuilds the rows' texts and paths in the
 * current language.
 */
#include "screens/search.h"

#include "core/controller.h"
#include "core/feed.h"
#include "core/feed_copy.h"
#include "core/public_profile.h"
#include "core/url_encoding.h"
#include "screens/people_views.h"
#include "screens/post_card.h"
#include "screens/public_profile.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A section of the reply; anything but a list counts as empty.
Json section(const Json& result, const char* name)
{
    const Json& rows = valueAt(result, name);
    return rows.is_array() ? objects(rows) : Json::array();
}

} // namespace

NativeSearchPage::NativeSearchPage(AppController& controller, QString query, QWidget* parent)
    : AppPage(nullptr, parent)
    , m_controller(controller)
    , m_query(std::move(query))
{
    setObjectName(QStringLiteral("search-page"));
    m_body = new PageBody(896, {}, this);
    setBody(m_body);
    connect(&controller, &AppController::changed, this, &NativeSearchPage::render);
    render();
    load();
}

NativeSearchPage::~NativeSearchPage()
{
    // A read still waiting no longer matches the counter. In load() the self test comes before the
    // counter test, so a resumed read does not touch a page that is gone.
    ++m_counter;
}

QCoro::Task<void> NativeSearchPage::load()
{
    const int generation = ++m_counter;
    const FeedSession guard(m_controller);
    // Both are cleared before drawing, so a repeated search shows progress in place of the old
    // rows or the old failure.
    m_result.reset();
    m_error = nullptr;
    render();

    QPointer<NativeSearchPage> self(this);
    try {
        QCoro::Task<Json> reading = guard.get("/search",
            Json{{"q", utf8(m_query)}, {"kind", "all"}, {"scope", "country"}, {"limit", "20"}});
        const Json reply = co_await std::move(reading);
        if (self && generation == m_counter && guard.current()) {
            m_result = object(reply);
            render();
        }
    } catch (...) {
        // A failure passes the same three tests as a reply. Without them an overtaken read that
        // failed late would set m_error, and render() would show it instead of the newer result.
        // The try block also covers storing and drawing the reply, so an exception thrown there
        // ends up here too.
        if (self && generation == m_counter && guard.current()) {
            m_error = std::current_exception();
            render();
        }
    }
}

void NativeSearchPage::render()
{
    setTitle(m_query);
    QVBoxLayout* column = m_body->fresh(8);
    // The error is tested first because a failed read usually leaves m_result empty as well; the
    // other order would show progress with no way to retry.
    if (m_error) {
        QPointer<NativeSearchPage> self(this);
        auto* failure = new StateMessage(
            m_error,
            [self] {
                if (self)
                    self->load();
            },
            std::nullopt, column->parentWidget());
        failure->setObjectName(QStringLiteral("search-error"));
        column->addWidget(failure);
    } else if (!m_result) {
        addProgress(column, QStringLiteral("search-loading"));
    } else {
        addRows(column, *m_result);
    }
    column->addStretch(1);
}

void NativeSearchPage::addRows(QVBoxLayout* column, const Json& result)
{
    QWidget* shown = column->parentWidget();
    const Json people = section(result, "people");
    const Json posts = section(result, "posts");
    const Json pages = section(result, "pages");
    const Json scholars = section(result, "scholars");
    const Json tags = section(result, "tags");
    // The notice needs all five sections to be empty: a reply with a single tag and nothing else
    // skips it and draws that one row.
    if (people.empty() && posts.empty() && pages.empty() && scholars.empty() && tags.empty()) {
        auto* none = new StateMessage(nullptr, {}, ft("search.empty"), shown);
        none->setObjectName(QStringLiteral("search-empty"));
        column->addWidget(none);
        return;
    }
    const QString language = m_controller.languageCode();

    for (const Json& person : people) {
        const QString name = shownText(valueAt(person, "display_name"));
        const std::optional<std::string> identifier = personIdentifier(person);
        auto* row = new PeopleRow(QStringLiteral("search-person"), avatar(name, 20), name,
            shownText(valueAt(person, "headline")), nullptr, identifier.has_value(), shown);
        // A person without an identifier still gets a row, but no click handler, as there is no
        // profile to open.
        if (identifier) {
            const QString target = qstr(*identifier);
            connect(row, &PeopleRow::clicked, this,
                [this, target] { openPerson(this, m_controller, target); });
        }
        column->addWidget(row);
    }

    for (const Json& post : posts) {
        PostCard::Options options;
        options.onChanged = reloadWhileShown(this);
        options.interactive = true;
        options.lowData = true;
        column->addWidget(new PostCard(m_controller, sharedPost(post), options, shown));
    }

    // Builds a row that opens a route made of language, area and handle: "en", "mosques" and
    // "noor" give "/en/mosques/noor". The handle is encoded as one path segment. The click handler
    // keeps its own copy of the path because it runs long after this function and its locals are
    // gone.
    const auto linkRow = [this, column, shown, &language](const QString& key, const QString& title,
                             const QString& subtitle, const char* area, const Json& handle) {
        auto* row = new PeopleRow(key, nullptr, title, subtitle, nullptr, true, shown);
        const QString path = QStringLiteral("/") + language + QLatin1Char('/') + QLatin1String(area)
            + QLatin1Char('/') + qstr(encodePathSegment(utf8(shownText(handle))));
        connect(row, &PeopleRow::clicked, this, [this, path] { openAppRoute(this, path); });
        column->addWidget(row);
    };
    for (const Json& page : pages)
        linkRow(QStringLiteral("search-page-row"), shownText(valueAt(page, "display_name")),
            shownText(valueAt(page, "city")), "mosques", valueAt(page, "handle"));
    for (const Json& scholar : scholars)
        linkRow(QStringLiteral("search-scholar"), shownText(valueAt(scholar, "public_name")),
            QString(), "scholars", valueAt(scholar, "handle"));

    for (const Json& tag : tags) {
        const Json& labels = valueAt(tag, "label");
        QString title = shownText(valueAt(tag, "key"));
        // The title falls back from the label in the current language to the English one and then
        // to the key. With language "fr" and labels holding only "en": "Fasting", the row reads
        // "Fasting"; if the labels are not an object, the key stays. Only a null label triggers
        // the fallback.
        if (labels.is_object()) {
            if (const Json& own = valueAt(labels, utf8(language)); !own.is_null())
                title = shownText(own);
            else if (const Json& english = valueAt(labels, "en"); !english.is_null())
                title = shownText(english);
        }
        auto* row = new PeopleRow(
            QStringLiteral("search-tag"), nullptr, title, QString(), nullptr, true, shown);
        connect(row, &PeopleRow::clicked, this, [this] { nativeUnavailable(this); });
        column->addWidget(row);
    }
}
