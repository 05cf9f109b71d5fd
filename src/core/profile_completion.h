#pragma once
// The flow behind the profile-completion page: bound to one account and one session epoch, it
// re-reads the account, checks the details the user entered, sends them once, takes over the
// rotated session and reads the account back. Its stage says how far a submission got, so that a
// send whose outcome is uncertain is never repeated.
//
//     auto flow = std::make_shared<ProfileCompletion>(controller);
//     QCoro::Task<Json> sent = flow->submit({{"country", "bd"}});
//     const Json account = co_await std::move(sent);

#include "core/json.h"
#include "core/profile_onboarding.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppController;

enum class ProfileCompletionStage {
    ready,
    submitting,
    verification,
    uncertain,
    refused,
    storage,
    complete,
};

// "ProfileCompletionStage." followed by the stage's name.
QString stageText(ProfileCompletionStage stage);

// Held by a shared pointer: a step under way keeps the flow alive when its page goes away first.
class ProfileCompletion : public std::enable_shared_from_this<ProfileCompletion>
{
public:
    // Bound to the account signed in now and the session epoch of now.
    explicit ProfileCompletion(AppController& controller);

    const std::string& owner() const { return m_owner; }
    int epoch() const { return m_epoch; }
    // The record last read; none before the first read or when the account carries none.
    const std::optional<ProfileOnboarding>& onboarding() const { return m_onboarding; }
    ProfileCompletionStage stage() const { return m_stage; }
    bool busy() const { return m_busy; }
    bool locked() const { return m_stage != ProfileCompletionStage::ready; }

    // Whether the account, its session and the epoch are still the flow's.
    bool isCurrent() const;
    // Throws ApiFailure "session_changed" (401) unless isCurrent().
    void current() const;

    // Reads the account again and takes its onboarding record.
    QCoro::Task<Json> read();
    // Sends the entered details (detail key → text) and completes with the account read back.
    QCoro::Task<Json> submit(Json values);
    // Finishes a submission that stopped in the storage or verification stage.
    QCoro::Task<Json> verify();

    // The request body for the details that `missing` lists, in that order; ApiFailure
    // "completion_details_required" (422) with {"fields": [...]} for the absent or invalid ones.
    static Json payload(const std::vector<std::string>& missing, const Json& values);

private:
    QCoro::Task<Json> verifyReadBack();
    void adopt(const Json& tokens);
    void settleFailure(std::exception_ptr failure, bool sent);

    AppController& m_controller;
    std::string m_owner;
    int m_epoch;
    std::optional<ProfileOnboarding> m_onboarding;
    ProfileCompletionStage m_stage = ProfileCompletionStage::ready;
    bool m_busy = false;
};
