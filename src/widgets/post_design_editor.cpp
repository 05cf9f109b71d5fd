/*
 * Keeps one selection, read once from the server, and draws every design control from it. A
 * control never edits itself: its signal queues a call to change(), which alters the selection,
 * redraws the controls from it and then hands the owner the patch and its validity. render()
 * switches between a status line and the collapsible section, and rebuilds what the section holds
 * on each pass. Until load() has filled the selection, change() does nothing and the status line
 * stands alone.
 */
#include "widgets/post_design_editor.h"

#include "core/api.h"
#include "core/feed_copy.h"
#include "core/number_format.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The values a menu offers, in their order on screen, and the one it shows when the style holds
// null for its key.
struct Choice
{
    std::vector<std::string> values;
    std::string fallback;
};

// The first match wins, so the dua skins have to be tested before the general "skin" case. A dua
// post whose family is "picture" gets two skins, any other dua post four, and a post that is not a
// dua six.
Choice choiceOf(const PostDesignSelection& selection, const std::string& key)
{
    const bool dua = selection.dua();
    if (key == "family" || key == "background")
        return {{"scene", "colour", "picture"}, "scene"};
    if (key == "skin" && dua) {
        if (valueAt(selection.currentStyle(), "family") == Json("picture"))
            return {{"plain", "sand"}, "plain"};
        return {{"plain", "night", "emerald", "dawn"}, "plain"};
    }
    if (key == "skin")
        return {{"plain", "night", "garnet", "emerald", "sand", "dawn"}, "plain"};
    if (key == "image_format")
        return {{"square", "portrait", "landscape"}, "square"};
    if (key == "caption_position")
        return {{"top", "bottom"}, "bottom"};
    if (key == "caption_placement")
        return {{"above", "inside", "below"}, "below"};
    if (key == "bangla_align")
        return {{"left", "center", "right"}, "right"};
    // Every key not named above is taken for an alignment that starts centred; only "bangla_align"
    // starts at the right.
    return {{"left", "center", "right"}, "center"};
}

// The menus' own label keys: the two caption placements read "Your words", both backgrounds
// "Background" and both skins "Style".
std::string labelKey(const std::string& key)
{
    return "postEdit." + key;
}

QString text(const std::string& word)
{
    return ft("postEdit." + word);
}

bool contains(const std::vector<std::string>& list, const std::string& key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

} // namespace

// The first render() runs with no selection, so the status line reads as loading while load()
// waits for its reply. Nothing awaits load(), which therefore handles its own failures and redraws
// by itself.
PostDesignEditor::PostDesignEditor(
    FeedSession session, std::string postId, bool locked, Changed onChanged, QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_postId(std::move(postId))
    , m_locked(locked)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("post-design-editor"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_status = plainNote(QStringLiteral("post-design-status"), this);
    m_column->addWidget(m_status);
    render();
    load();
}

// Ends in one of three ways: the selection is filled, m_failed is set, or the editor was deleted
// during the wait and no member is touched. The first two both finish with render().
QCoro::Task<void> PostDesignEditor::load()
{
    QPointer<PostDesignEditor> self(this);
    try {
        QCoro::Task<Json> reading = m_session.get(apiPath({"social", "posts", m_postId, "edit"}));
        const Json reply = object(co_await std::move(reading));
        if (!self)
            co_return;
        // The reply has to name this very post and carry a true or false "presentation_allowed". A
        // missing, null or text value throws into the catch below, so a malformed reply ends just
        // like a failed request.
        if (valueAt(reply, "post_id") != Json(m_postId)
            || !valueAt(reply, "presentation_allowed").is_boolean())
            throw ApiFailure("invalid_response", 502);
        m_selection.emplace(reply);
    } catch (...) {
        // The wait can also end in an exception after the editor is gone, so the check is needed
        // on this path too.
        if (!self)
            co_return;
        m_failed = true;
    }
    render();
}

// Enabled states are set only while the controls are built, so a new lock needs a full redraw. An
// unchanged lock returns early and leaves an open menu alone. The owner is not told, since the
// choice itself stays the same.
void PostDesignEditor::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    render();
}

// The guard is needed although locked controls are disabled: calls arrive queued, and the lock or
// the session may have changed since the click. The owner is called last, when selection and
// screen already agree, and gets the patch even when the choice is invalid.
void PostDesignEditor::change(const std::function<void(PostDesignSelection&)>& mutation)
{
    if (m_locked || !m_selection || !m_session.current())
        return;
    mutation(*m_selection);
    render();
    if (m_onChanged)
        m_onChanged(m_selection->patch(), m_selection->valid());
}

// Needs a loaded selection. An option whose "locale" is "en" gives "EN"; a key that no option
// lists is shown itself in capitals.
QString PostDesignEditor::label(const std::string& key) const
{
    if (key == "arabic")
        return text("arabic");
    for (const Json& option : objects(valueAt(m_selection->edit(), "rendering_options"))) {
        if (valueAt(option, "key") == Json(key))
            return qstr(textOf(valueAt(option, "locale"))).toUpper();
    }
    return qstr(key).toUpper();
}

QWidget* PostDesignEditor::picker(const std::string& key, QWidget* parent)
{
    const Choice choice = choiceOf(*m_selection, key);
    // Held in a local because `saved` below is a reference taken from it.
    const Json style = m_selection->currentStyle();
    const Json& saved = valueAt(style, key);
    const std::string current = saved.is_null() ? choice.fallback : textOf(saved);
    std::vector<std::string> values = choice.values;
    // A saved value outside the offered list is added at the end, or the menu would have nothing
    // to select. With family "picture" on a dua post and a saved skin of "night", the menu offers
    // plain, sand, night.
    if (!contains(values, current))
        values.push_back(current);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainLine(ft(labelKey(key)), box, true));
    DropDown* menu = namedDropDown(QStringLiteral("post-design-") + qstr(key), box);
    for (const std::string& value : values) {
        const QString shown = text(value);
        menu->addItem(shown.isEmpty() ? qstr(value) : shown, qstr(value));
    }
    menu->setCurrentIndex(menu->findData(qstr(current)));
    menu->setEnabled(!m_locked);
    // `activated` comes only from the user's pick, so setting the index above starts no change.
    // The value is read right away because the menu may be gone when the queued call runs.
    connect(menu, &QComboBox::activated, this, [this, menu, key](int index) {
        const std::string value = utf8(menu->itemData(index).toString());
        // Deferred: the change rebuilds the menus, this one included.
        QMetaObject::invokeMethod(
            this, [this, key, value] { change([&](auto& s) { s.style(key, Json(value)); }); },
            Qt::QueuedConnection);
    });
    column->addWidget(menu);
    return box;
}

// Only reads the selection. The returned widget has no parent until render() puts it in the
// section.
QWidget* PostDesignEditor::buildDesign()
{
    const PostDesignSelection& selection = *m_selection;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 0);
    auto* grid = new QGridLayout;
    const int across = width() >= 600 ? 2 : 1;
    int index = 0;
    for (const std::string& key : selection.styleKeys()) {
        // With two columns the fourth picker (index 3) lands in row 1, column 1; with one column
        // in row 3, column 0.
        grid->addWidget(picker(key, content), index / across, index % across);
        ++index;
    }
    column->addLayout(grid);

    const std::vector<std::string> order = selection.order();
    if (selection.hasSource()) {
        column->addWidget(plainLine(text("languages"), content, true));
        column->addWidget(plainLine(ft("compose.ayah.renderingsHint"), content));
        // Arabic stands outside this count, which limits the translations to two.
        const auto translations = std::count_if(
            order.begin(), order.end(), [](const std::string& key) { return key != "arabic"; });
        // Arabic comes first, then the offered options, then chosen keys that are no longer
        // offered, so that those can still be unticked. A key already listed is skipped.
        std::vector<std::string> keys = {"arabic"};
        for (const std::string& key : selection.optionKeys()) {
            if (!contains(keys, key))
                keys.push_back(key);
        }
        for (const std::string& key : order) {
            if (!contains(keys, key))
                keys.push_back(key);
        }
        for (const std::string& key : keys) {
            QString title = label(key);
            if (key != "arabic") {
                QString translator = qstr(key);
                for (const Json& option :
                    objects(valueAt(selection.edit(), "rendering_options"))) {
                    if (valueAt(option, "key") == Json(key)) {
                        translator = qstr(textOf(valueAt(option, "translator")));
                        break;
                    }
                }
                title += partSeparator() + translator;
            }
            auto* box = new QCheckBox(buttonText(title), content);
            box->setObjectName(QStringLiteral("post-design-include-") + qstr(key));
            const bool chosen = contains(order, key);
            box->setChecked(chosen);
            // With arabic and two translations chosen, a third translation is disabled while the
            // chosen ones stay enabled; unticking one of them frees the third again.
            box->setEnabled(!m_locked && (chosen || key == "arabic" || translations < 2));
            connect(box, &QCheckBox::clicked, this, [this, key](bool on) {
                QMetaObject::invokeMethod(
                    this, [this, key, on] { change([&](auto& s) { s.include(key, on); }); },
                    Qt::QueuedConnection);
            });
            column->addWidget(box);
        }
        const Json lead = valueAt(selection.renderings(), "lead");
        // These rows follow the chosen order, unlike the boxes above. There is only an upward
        // button, so a rendition moves down when the one below it moves up.
        for (size_t i = 0; i < order.size(); ++i) {
            const std::string key = order[i];
            auto* row = new QHBoxLayout;
            row->addWidget(plainLine(label(key), content), 1);
            QToolButton* up = iconButton(glyph(u"arrow_upward"),
                QStringLiteral("post-design-up-") + qstr(key), content, 20);
            up->setToolTip(text("moveUp"));
            up->setEnabled(!m_locked && i > 0);
            connect(up, &QToolButton::clicked, this, [this, key] {
                QMetaObject::invokeMethod(
                    this, [this, key] { change([&](auto& s) { s.moveEarlier(key); }); },
                    Qt::QueuedConnection);
            });
            row->addWidget(up);
            QToolButton* star = iconButton(lead == Json(key) ? glyph(u"star") : glyph(u"star_border"),
                QStringLiteral("post-design-lead-") + qstr(key), content, 20);
            star->setToolTip(text("highlight"));
            star->setCheckable(true);
            // A click flips the button by itself, but the redraw that follows sets it again from
            // the lead the selection then holds.
            star->setChecked(lead == Json(key));
            star->setEnabled(!m_locked);
            connect(star, &QToolButton::clicked, this, [this, key] {
                QMetaObject::invokeMethod(
                    this, [this, key] { change([&](auto& s) { s.highlight(key); }); },
                    Qt::QueuedConnection);
            });
            row->addWidget(star);
            column->addLayout(row);
        }
    }
    if (!selection.valid()) {
        QLabel* warning = plainNote(QStringLiteral("post-design-invalid"), content);
        warning->setText(order.empty() ? ft("compose.ayah.needARendering") : text("unavailable"));
        column->addWidget(warning);
    }
    column->addWidget(plainLine(text("sameReference"), content));
    return content;
}

// A loaded post that may not change its design shows neither status nor section, so the editor
// stays empty.
void PostDesignEditor::render()
{
    const bool showDesign = m_selection && !m_failed && m_selection->allowed();
    m_status->setVisible(!showDesign && !(m_selection && !m_selection->allowed()));
    m_status->setText(m_failed ? text("unavailable") : text("loading"));
    if (!showDesign)
        return;
    if (!m_section) {
        auto* card = new QFrame(this);
        card->setProperty("variant", QStringLiteral("card"));
        auto* inside = new QVBoxLayout(card);
        m_content = new QWidget;
        auto* holder = new QVBoxLayout(m_content);
        holder->setContentsMargins(0, 0, 0, 0);
        m_section = new CollapsibleSection(QStringLiteral("post-design"), m_content, false, card);
        inside->addWidget(m_section);
        m_column->addWidget(card);
        card->show();
    }
    // The section keeps whether it is open; only what it holds is drawn anew.
    QLayout* holder = m_content->layout();
    // Deleting the layout item leaves its widget alive, so the widget is removed separately. It is
    // hidden at once to make room for the new content and deleted later.
    while (QLayoutItem* item = holder->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QWidget* content = buildDesign();
    holder->addWidget(content);
    content->show();
    m_section->setTitle(text("title"));
}
