/*
 * Wraps an AccountService that it owns alone: the constructor passes the caller's callbacks on,
 * then fills its sessions from account.json.
 */
#include "demo_account.h"

#include "demo_data.h"

DemoAccount::DemoAccount(FakeService& fake, AccountService::AccountRef account,
    AccountService::Authorised authorised, AccountService::Tokens tokens, QObject* parent)
    : QObject(parent)
    , m_service(std::make_unique<AccountService>(
          fake, std::move(account), std::move(authorised), std::move(tokens)))
{
    m_service->sessions = objects(valueAt(readDemo(QStringLiteral("account.json")), "sessions"));
}
