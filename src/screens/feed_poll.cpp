/*
 * Draws one poll and sends the reader's vote on it. The poll's JSON is kept in m_current; build()
 * makes one button per usable option from it, and render() then sets texts, ticks and enabled
 * states from the members. A click on an option changes m_selection first and redraws after, so
 * the buttons follow the selection and not the other way round. vote() marks the poll busy, posts
 * the selection and, on success, puts the reply in the place of m_current before building again.
 */
#include "screens/feed_poll.h"

#include "core/api.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/instant.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/elided_choice.h"
#include "widgets/feed_bits.h"
#include "widgets/plain_text.h"
#include "widgets/scaled_style.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An option's "index" when it is an integer (2.0 and "2" are not).
std::optional<int> optionIndex(const Json& option)
{
    const auto index
        = integerAt(option, "index", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!index)
        return std::nullopt;
    // The bounds passed above are those of int, so this narrowing cannot lose anything.
    return int(*index);
}

// A choice that shows a label of several lines.
class PollChoice
{
public:
    virtual ~PollChoice() = default;
    virtual void setWholeText(const QString& text) = 0;
};

// ElidedChoice<QCheckBox> and ElidedChoice<QRadioButton> are unrelated types. The second base
// gives both one interface, which render() reaches from a plain QAbstractButton.
template <class Box> class PollOption final : public ElidedChoice<Box>, public PollChoice
{
public:
    using ElidedChoice<Box>::ElidedChoice;
    // The base's name must be written out: an unqualified call would be this override calling
    // itself without end.
    void setWholeText(const QString& text) override { ElidedChoice<Box>::setWholeText(text); }
};

} // namespace

FeedPoll::FeedPoll(AppController& controller, std::string postId, Json poll, bool canVote,
    QWidget* parent, Clock* clock)
    : QWidget(parent)
    , m_controller(controller)
    , m_postId(std::move(postId))
    , m_current(object(poll))
    , m_canVote(canVote)
    , m_clock(clock ? clock : &systemClock())
{
    setObjectName(QStringLiteral("post-poll"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    m_question = feedLabel(QStringLiteral("poll-question"), this);
    QFont bold = m_question->font();
    bold.setWeight(QFont::Bold);
    m_question->setFont(bold);
    setScaledPixelSize(m_question, 18);
    column->addWidget(m_question);
    m_note = feedLabel(QStringLiteral("poll-note"), this, true);
    column->addWidget(m_note);
    m_options = new QWidget(this);
    new QVBoxLayout(m_options);
    m_options->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_options);
    m_closed = feedLabel(QStringLiteral("poll-closed"), this);
    column->addWidget(m_closed);
    m_vote = new QPushButton(this);
    m_vote->setObjectName(QStringLiteral("poll-vote"));
    m_vote->setProperty("variant", QStringLiteral("tonal"));
    connect(m_vote, &QPushButton::clicked, this, [this] { vote(); });
    column->addWidget(m_vote, 0, Qt::AlignLeading);
    m_message = new MessageSlot(this);
    column->addWidget(m_message);
    build();
}

// Keeps m_selection and m_voted, so a reader who has voted goes on seeing counts, now those of the
// new copy.
void FeedPoll::setPoll(Json poll)
{
    m_current = object(poll);
    build();
}

bool FeedPoll::closed() const
{
    const Json& closes = valueAt(m_current, "closes_at");
    if (closes.is_null())
        return false;
    const std::optional<Instant> at = parseInstant(textOf(closes));
    // The closing instant itself counts as closed: with a closing time of 12:00:00, the poll is
    // closed at 12:00:00 exactly. A time that cannot be parsed leaves the poll open, as a null one
    // does.
    return at && *at <= m_clock->now();
}

void FeedPoll::build()
{
    for (auto& [index, box] : m_boxes)
        delete box;
    m_boxes.clear();
    for (const Json& option : objects(valueAt(m_current, "options"))) {
        const std::optional<int> index = optionIndex(option);
        // The index is what a vote sends, so an option without one gets no row.
        if (!index)
            continue;
        // One answer only: exclusive choices, so the rows say so before anything is ticked.
        // The selection itself decides what is ticked.
        QAbstractButton* box;
        if (flagSet(m_current, "allow_multiple")) {
            box = new PollOption<QCheckBox>(m_options);
        } else {
            auto* single = new PollOption<QRadioButton>(m_options);
            // With auto-exclusivity on, Qt refuses to untick the ticked button of a group, and
            // setChecked(false) in render() would have no effect.
            single->setAutoExclusive(false);
            box = single;
        }
        box->setObjectName(QStringLiteral("poll-option-%1").arg(*index));
        // Label and votes are stored on the button, so that render() can write the text again
        // without looking for the option in m_current.
        box->setProperty("label", qstr(stringAt(option, "label").value_or("")));
        // A count that is not a whole number from 0 up counts as 0, as one that is missing does.
        box->setProperty(
            "votes", qlonglong(integerAt(option, "votes", std::int64_t(0)).value_or(0)));
        const int chosen = *index;
        connect(box, &QAbstractButton::clicked, this, [this, chosen] { choose(chosen); });
        m_options->layout()->addWidget(box);
        // Shown at once, as the card shows its redrawn content: a poll laid out without its rows
        // for a moment would make a list around it lose the reader's place.
        box->show();
        m_boxes.emplace_back(*index, box);
    }
    render();
}

void FeedPoll::choose(int index)
{
    if (m_busy || closed() || !m_canVote)
        return;
    if (flagSet(m_current, "allow_multiple")) {
        // erase() returns how many entries it removed, so 0 means the option was not selected yet.
        // From {1, 3}, choosing 3 gives {1}, and choosing 2 gives {1, 2, 3}.
        if (!m_selection.erase(index))
            m_selection.insert(index);
    } else {
        m_selection = {index};
    }
    render();
}

void FeedPoll::render()
{
    const bool isClosed = closed();
    setWrittenText(m_question, qstr(stringAt(m_current, "question").value_or("")));
    m_note->setText(ft("common.poll.opinionOnly"));
    for (auto& [index, box] : m_boxes) {
        QString text = box->property("label").toString();
        if (m_voted || isClosed) {
            // The option is someone's words: isolated, so that nothing in it turns the count
            // line after it.
            text = isolated(text) + QLatin1Char('\n')
                + ft("common.poll.responses",
                    {{"count", std::int64_t(box->property("votes").toLongLong())}});
        }
        // The cast succeeds for each box, since build() puts nothing but PollOption objects in
        // m_boxes.
        dynamic_cast<PollChoice*>(box)->setWholeText(text);
        // setChecked() does not emit clicked, so this does not lead back into choose().
        box->setChecked(m_selection.count(index) > 0);
        box->setEnabled(!m_busy && !isClosed && m_canVote);
    }
    m_closed->setText(ft("common.poll.closed"));
    m_closed->setVisible(isClosed);
    m_vote->setVisible(!isClosed);
    m_vote->setText(m_busy ? ft("common.poll.recording") : ft("common.poll.vote"));
    m_vote->setEnabled(!m_busy && !m_selection.empty() && m_canVote);
    if (m_failure)
        m_message->set(QStringLiteral("poll-error"), m_failure);
    else
        m_message->clear();
}

QCoro::Task<void> FeedPoll::vote()
{
    if (m_busy || m_selection.empty() || !m_canVote)
        co_return;
    // Set before the first suspension: a second click while the request runs returns at the check
    // above.
    m_busy = true;
    m_failure = nullptr;
    render();
    if (!m_session)
        m_session.emplace(m_controller);
    const Json sent = {{"options", Json(std::vector<int>(m_selection.begin(), m_selection.end()))}};
    // A copy, because setPoll() may replace m_current while the request is on its way.
    const Json shownId = valueAt(m_current, "id");
    QPointer<FeedPoll> self(this);
    std::exception_ptr failure;
    Json reply;
    try {
        QCoro::Task<Json> voting
            = m_session->write("POST", apiPath({"social", "posts", m_postId, "poll", "votes"}), sent);
        reply = object(co_await std::move(voting));
        // The reply becomes the shown poll, so one with another id is turned into a failure.
        if (valueAt(reply, "id") != shownId)
            throw ApiFailure("invalid_response", 502);
    } catch (...) {
        failure = std::current_exception();
    }
    // The widget may have been deleted during the wait. The failure and the reply were kept in
    // locals, so no member is touched before this check.
    if (!self)
        co_return;
    if (failure) {
        // The poll and the selection stay as they were, so the same vote can be sent again.
        m_failure = failure;
    } else {
        m_current = std::move(reply);
        m_voted = true;
    }
    // Cleared before build(), whose render() would otherwise draw the options and the button still
    // disabled.
    m_busy = false;
    build();
}
