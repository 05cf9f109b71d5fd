#pragma once
// Attaching one scripture reference to a post: a span of Quran ayahs, one Hadith narration or one
// dua, with the renditions readers see, their order and the one that leads, and an optional note
// of the writer's. The panel closes with a NativeReference.
//
//     const std::optional<NativeReference> reference
//         = co_await FeedReferencePicker::open(this, controller, "quran", /*main*/ false);

#include "core/feed.h"
#include "core/json.h"

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <vector>

class AppController;
class DropDown;
class MessageSlot;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SalahFormFrame;

// The picker's result, kept by the composer as the main citation or an extra reference.
struct NativeReference
{
    // Sent with the post: "kind", then "surah", "ayah_start", "ayah_end" (Quran),
    // "hadith_entry_id" or "dua_entry_id", "renderings" (Quran and Hadith) and "note", each only
    // where it applies.
    Json reference = Json::object();
    // The item as the service gave it; previews are drawn from it.
    Json source = Json::object();
    QString label;

    std::string kind() const { return textOf(valueAt(reference, "kind")); }

    // The panel's result travels as {"reference", "source", "label"}.
    Json toJson() const;
    static NativeReference fromJson(const Json& value);
};

// The preview map of the Quran citation view for a share reply: a copy of the reply with
// "text_available", "arabic_included", "rendition_order", "lead_rendition" and "ayahs" (one map per
// ayah with its "arabic" and the chosen translations' texts) set.
Json quranSharePreview(const Json& share, const std::vector<std::string>& order,
    const std::optional<std::string>& lead);

class FeedReferencePicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int noteLimit = 280;
    static constexpr int quranSpanLimit = 20;

    // `kind` is "quran", "hadith" or "dua"; with `main` the kind cannot be changed.
    FeedReferencePicker(
        AppController& controller, std::string kind, bool main, QWidget* parent = nullptr);
    ~FeedReferencePicker() override;

    // Shows a new picker with salahPanel; completes with the reference, or none.
    static QCoro::Task<std::optional<NativeReference>> open(
        QWidget* context, AppController& controller, std::string kind, bool main);

    const std::string& kind() const { return m_kind; }
    bool loading() const { return m_loading; }
    const std::exception_ptr& error() const { return m_error; }
    const Json& items() const { return m_items; }
    const std::optional<Json>& selected() const { return m_selected; }
    const std::vector<std::string>& order() const { return m_order; }
    const std::optional<std::string>& lead() const { return m_lead; }

    // Runs the search of the current kind; a newer search makes the older one's outcome moot.
    QCoro::Task<void> load();
    void choose(const Json& item);
    void setKind(const std::string& kind);
    // Ticks or clears a rendition ("arabic" or a translation key).
    void setRendition(const std::string& key, bool on);
    void setLead(const std::string& key);
    // Moves the entry at `index` (at least 1) one place earlier.
    void moveEarlier(std::size_t index);

    bool ready() const;
    // The selected item's translations; empty without a selection.
    Json renditions() const;
    // {"arabic", "translations", "order", "lead"}.
    Json renderings() const;
    QString label(const Json& item) const;
    // The label as the picker shows it: the reference's numbers in the interface's digits.
    QString shownLabel(const Json& item) const;
    QString renditionName(const std::string& key) const;
    // The reference the panel would close with now; none unless ready().
    std::optional<NativeReference> result() const;
    // Closes the panel with the result when ready().
    void done();

private:
    FeedSession& session();
    void render();
    void renderItems();
    void renderSelection();
    void settleLead();
    QWidget* itemRow(const Json& item);

    AppController& m_controller;
    std::string m_kind;
    bool m_main;
    std::optional<FeedSession> m_session;
    Json m_items = Json::array();
    std::optional<Json> m_selected;
    std::vector<std::string> m_order;
    std::optional<std::string> m_lead;
    bool m_loading = false;
    std::exception_ptr m_error;
    int m_generation = 0;

    SalahFormFrame* m_frame;
    QLabel* m_hint;
    DropDown* m_kinds;
    QWidget* m_quranFields;
    QLineEdit* m_surah;
    QLineEdit* m_firstAyah;
    QLineEdit* m_lastAyah;
    QLabel* m_surahLabel;
    QLabel* m_firstAyahLabel;
    QLabel* m_lastAyahLabel;
    QPushButton* m_quranSearch;
    QWidget* m_searchFields;
    QLineEdit* m_query;
    QPushButton* m_search;
    QProgressBar* m_progress;
    MessageSlot* m_message;
    MessageSlot* m_empty;
    QVBoxLayout* m_itemList;
    QWidget* m_selection;
    QPlainTextEdit* m_note;
    QLabel* m_noteLabel;
    QLabel* m_noteHint;
    std::vector<QWidget*> m_noteWidgets;
    QPushButton* m_add;
};
