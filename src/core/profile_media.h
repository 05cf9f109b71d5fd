#pragma once
// Which picture references from service replies may be loaded, and the address each one names;
// and putting a new profile picture or cover on the account, or taking one off.

#include "core/json.h"

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Api;

// The address of a picture reference: an https address as it stands, or a path of the service's
// media, resolved against the service. None for anything else — another scheme, user information,
// a fragment, a path that climbs with "." or ".." (percent-encoded or not), a query on a path, a
// malformed escape, an empty text or a value that is not a text.
std::optional<QUrl> profileImageUri(const Api& api, const Json& value);

// Whether a storage estimate (GET "/media/upload-plan") is one for a file of `byteSize` bytes,
// given as a number without a fraction (4096 or 4096.0), and holds every key the upload reads:
// "stored_bytes" and "quota_remaining_bytes" as finite numbers of any form, "over_quota" and
// "original_available" as booleans.
bool acceptableUploadPlan(const Json& plan, qsizetype byteSize);

// An estimate's count of bytes under `key` taken as whole bytes: a finite number with its
// fraction dropped, one beyond 64 bits giving the largest count of its sign; none for anything
// that is not a finite number.
std::optional<std::int64_t> planBytes(const Json& plan, std::string_view key);

class AppController;

// One cropped JPEG on its way to the signed-in account's avatar or cover: the storage estimate
// (upload plan), one upload, the attachment and its read-back. Every step checks that the account
// and the session epoch are still those the draft was made under, so work started for one account
// never lands on another; a token renewal keeps the epoch and so the draft goes on.
//
// The picture is uploaded at most once: after an upload whose outcome is unknown the draft refuses
// to upload again, and after a confirmed upload a new save only repeats the attachment.
class ProfileMediaDraft
{
public:
    // Throws ArgumentError naming "purpose" unless it is "avatar" or "cover".
    ProfileMediaDraft(AppController& controller, std::string purpose, QByteArray bytes);

    const std::string& purpose() const { return m_purpose; }
    const QByteArray& bytes() const { return m_bytes; }
    // The account key that holds the picture: "avatar_url" or "cover_url".
    std::string field() const;

    // The accepted upload plan; none before an estimate or after a failed one.
    const std::optional<Json>& plan() const { return m_plan; }
    // The keep-original choice of the latest estimate.
    std::optional<bool> keepOriginal() const { return m_keepOriginal; }
    // The reference the service gave the uploaded picture; once set it stays.
    const std::optional<std::string>& uploaded() const { return m_uploaded; }
    // An upload may have reached the service without a confirmed reply.
    bool uncertain() const { return m_uncertain; }
    bool saving() const { return m_saving; }

    // Throws ApiFailure "session_changed" (401) unless the draft's account is signed in under the
    // draft's session epoch.
    void checkOwner() const;

    // Reads a new plan for the picture. Fails with "invalid_response" (502) when the reply misses
    // a key or names another byte size; the plan stays none then.
    QCoro::Task<void> estimate(std::optional<bool> keepOriginal = std::nullopt);
    // Uploads when nothing is uploaded yet, attaches and confirms by reading the account back.
    // A call while another save runs does nothing.
    QCoro::Task<void> save();

private:
    QCoro::Task<void> upload();

    AppController& m_controller;
    std::string m_purpose;
    QByteArray m_bytes;
    std::optional<std::string> m_owner;
    int m_epoch;
    std::optional<Json> m_plan;
    std::optional<bool> m_keepOriginal;
    std::optional<std::string> m_uploaded;
    bool m_uncertain = false;
    bool m_saving = false;
};

// Takes the avatar or cover off the signed-in account and confirms it by reading the account back;
// a picture already absent sends no change. Throws ArgumentError naming "purpose" at once for any
// purpose but "avatar" and "cover".
QCoro::Task<void> removeProfilePhoto(AppController& controller, std::string purpose);
