#pragma once
// The Share Salah panel: turns one day's Salah milestones into a post on the Zezud feed, a JPEG,
// a picture for another application or a public link, with the details, audience and look the
// user chooses, and the card itself as a live preview. It closes with true after a post.
//
//     const Json posted = co_await salahPanel(this, new SalahShare(controller, day));

#include "core/feed.h"
#include "core/json.h"
#include "core/salah_share.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppController;
class DropDown;
class MessageSlot;
class ProgressIndicator;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class SalahFormFrame;
class SavePort;
class SharePort;

class SalahShare : public QWidget
{
    Q_OBJECT

public:
    static constexpr int captionLimit = 2000;

    // `day` is "yyyy-MM-dd" (the picker offers no later day); `prayer` preselects a prayer key or
    // a voluntary prayer key. Without ports of their own, the panel uses the desktop's save
    // dialog and share chooser. Starts loading at once.
    SalahShare(AppController& controller, QString day, std::optional<QString> prayer = {},
        bool voluntary = false, SharePort* share = nullptr, SavePort* save = nullptr,
        QWidget* parent = nullptr);
    ~SalahShare() override;

    QCoro::Task<void> load();
    void chooseDefault();
    QCoro::Task<void> chooseDay();
    QCoro::Task<void> enable();
    QCoro::Task<void> post();
    // Saves the picture (true) or hands it to another application (false), anchored at `anchor`.
    QCoro::Task<void> exportPicture(bool save, QWidget* anchor);
    // The picture bytes of the current card.
    QCoro::Task<QByteArray> image();
    QCoro::Task<void> facebook();

    const QString& day() const { return m_day; }
    const QString& mode() const { return m_mode; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool unconfirmed() const { return m_unconfirmed; }
    bool sharingAllowed() const { return m_sharingAllowed; }
    const std::exception_ptr& failure() const { return m_failure; }
    std::optional<Json> selected() const;
    bool consent() const;
    // The look that keys the public link's picture.
    std::string look() const;

private:
    struct Look;

    void build();
    void render();
    void renderCard();
    void setMode(const QString& mode);
    void setVisibility(const QString& visibility);
    // The prayers `chooseDefault` may choose from in the current mode, in order.
    std::vector<std::string> candidates() const;
    // The prayers the day's offer shares; none without one.
    std::set<std::string> dayPrayers() const;
    // After a load: `chooseDefault`, but a reload of the day the choices were made for keeps the
    // chosen prayer and the Custom set where the offers still hold them.
    void keepChoicesOrChooseDefault();
    std::optional<Json> dayOffer() const;
    bool usable(const std::string& prayer) const;
    const FeedSession& session();
    QRect anchorRect(const QWidget* anchor) const;
    // Runs an action under `busy`; its failure becomes `failure`.
    void fail(std::exception_ptr error, bool lock);
    // False, with `failure` set, when the share service has gone since the panel was built.
    bool shareStillAvailable();
    // Shows the phone's Preview or Customize side, each at the place it was last scrolled to.
    void showSide(bool customize);

    AppController& m_controller;
    std::optional<FeedSession> m_session;
    const QString m_input;
    const std::optional<QString> m_prayer;
    std::unique_ptr<SharePort> m_ownShare;
    std::unique_ptr<SavePort> m_ownSave;
    SharePort* m_share;
    SavePort* m_save;

    QString m_day;
    QString m_mode;
    std::optional<std::string> m_chosen;
    std::set<std::string> m_custom;
    // The day `chosen` and `custom` were chosen for; none before the first load.
    std::optional<QString> m_choicesDay;
    Json m_offers = Json::array();
    bool m_sharingAllowed = false;
    QString m_visibility = QStringLiteral("global");
    QString m_format = QStringLiteral("facebook");
    QString m_skin = QStringLiteral("emerald");
    QString m_background = QStringLiteral("illustration");
    QString m_captionPlacement = QStringLiteral("above");
    QString m_captionAlign = QStringLiteral("left");
    double m_panelOpacity = 0.85;
    SalahOfferChoices m_switches;
    bool m_showCaption = true;
    bool m_showCustomize = false;
    // Where the body was scrolled on the Preview side and on the Customize side.
    int m_sidePlaces[2] = {0, 0};
    bool m_loading = true;
    // Whether this system has a share service; without one, "Apps" and "Facebook" are not offered.
    bool m_shareAvailable = true;
    bool m_busy = false;
    bool m_unconfirmed = false;
    std::exception_ptr m_failure;
    KeptSalahOffers m_kept;
    std::map<std::string, QString> m_linkIds;
    int m_loadCount = 0;
    // The layout the controls were last ordered for; none before the first render.
    std::optional<bool> m_phone;
    std::string m_cardLook;

    SalahFormFrame* m_frame = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_tabs = nullptr;
    QPushButton* m_previewTab = nullptr;
    QPushButton* m_customizeTab = nullptr;
    QWidget* m_progress = nullptr;
    MessageSlot* m_message = nullptr;
    QLabel* m_unconfirmedText = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_modeChips = nullptr;
    DropDown* m_modeMenu = nullptr;
    QPushButton* m_dayButton = nullptr;
    QWidget* m_prayerChips = nullptr;
    std::map<std::string, QPushButton*> m_prayerButtons;
    QWidget* m_voluntaryChips = nullptr;
    MessageSlot* m_notRecorded = nullptr;
    QWidget* m_cardHolder = nullptr;
    QWidget* m_audience = nullptr;
    DropDown* m_audienceMenu = nullptr;
    QPushButton* m_detailsToggle = nullptr;
    QWidget* m_details = nullptr;
    QCheckBox* m_placeSwitch = nullptr;
    QCheckBox* m_mosqueSwitch = nullptr;
    QCheckBox* m_congregationSwitch = nullptr;
    QCheckBox* m_extrasSwitch = nullptr;
    QCheckBox* m_timeSwitch = nullptr;
    QCheckBox* m_captionSwitch = nullptr;
    QWidget* m_captionBox = nullptr;
    QPlainTextEdit* m_caption = nullptr;
    QPushButton* m_appearanceToggle = nullptr;
    QWidget* m_appearance = nullptr;
    DropDown* m_formatMenu = nullptr;
    DropDown* m_styleMenu = nullptr;
    DropDown* m_backgroundMenu = nullptr;
    DropDown* m_placementMenu = nullptr;
    DropDown* m_alignMenu = nullptr;
    QSlider* m_opacity = nullptr;
    QLabel* m_opacityValue = nullptr;
    QWidget* m_consent = nullptr;
    QPushButton* m_enable = nullptr;
    QLabel* m_privateNote = nullptr;
    QWidget* m_exportRow = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_appsButton = nullptr;
    QPushButton* m_facebookButton = nullptr;
    QLabel* m_footerFailure = nullptr;
    QLabel* m_footerUnconfirmed = nullptr;
    QPushButton* m_postButton = nullptr;
    QToolButton* m_options = nullptr;
};
