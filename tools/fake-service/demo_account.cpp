#include "demo_account.h"

#include <QFile>

DemoAccount::DemoAccount(FakeService& fake, AccountService::AccountRef account,
    AccountService::Authorised authorised, AccountService::Tokens tokens, QObject* parent)
    : QObject(parent)
    , m_service(std::make_unique<AccountService>(
          fake, std::move(account), std::move(authorised), std::move(tokens)))
{
    QFile file(QStringLiteral(":/demo/account.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fake-service: the demo data account.json is missing");
    const std::optional<Json> data = parseJson(file.readAll());
    m_service->sessions = objects(valueAt(data.value_or(Json()), "sessions"));
}
