#include "core/feed.h"

#include "core/controller.h"

namespace {

std::string idText(const AppController& controller)
{
    const std::optional<Json>& account = controller.account();
    return account ? textOf(object(*account).value("id", Json())) : std::string("null");
}

// The guard travels by value, so a screen that closes while the call runs takes nothing with it.
QCoro::Task<Json> guardedGet(FeedSession session, std::string path, Json query)
{
    session.check();
    Json reply = co_await session.controller().get(std::move(path), std::move(query));
    session.check();
    co_return reply;
}

QCoro::Task<Json> guardedWrite(
    FeedSession session, std::string method, std::string path, Json body, Json query)
{
    session.check();
    ApiRequest options;
    if (!body.is_null())
        options.body = std::move(body);
    if (!query.is_null())
        options.query = std::move(query);
    Json reply = co_await session.controller().api().request(
        std::move(method), std::move(path), std::move(options));
    session.check();
    co_return reply;
}

} // namespace

FeedSession::FeedSession(AppController& controller)
    : m_controller(&controller)
    , m_accountId(idText(controller))
    , m_epoch(controller.api().sessionEpoch())
{ }

bool FeedSession::current() const
{
    return m_controller->account() && idText(*m_controller) == m_accountId
        && m_controller->api().sessionEpoch() == m_epoch;
}

void FeedSession::check() const
{
    if (!current())
        throw ApiFailure("session_changed", 401);
}

QCoro::Task<Json> FeedSession::get(std::string path, Json query) const
{
    return guardedGet(*this, std::move(path), std::move(query));
}

QCoro::Task<Json> FeedSession::write(
    std::string method, std::string path, Json body, Json query) const
{
    return guardedWrite(
        *this, std::move(method), std::move(path), std::move(body), std::move(query));
}
