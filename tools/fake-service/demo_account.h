#pragma once
// The demo's own account routes: reading and editing the profile, finishing an incomplete
// profile (which rotates the session), changing the password and the three signed-in sessions of
// demo/account.json, any but the current one revocable until the program ends.

#include "support/account_service.h"

#include <QObject>

#include <memory>

class DemoAccount : public QObject
{
    Q_OBJECT

public:
    DemoAccount(FakeService& fake, AccountService::AccountRef account,
        AccountService::Authorised authorised, AccountService::Tokens tokens,
        QObject* parent = nullptr);

private:
    std::unique_ptr<AccountService> m_service;
};
