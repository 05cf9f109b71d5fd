/*
 * Decides which picture references may be loaded, and carries a picture onto an account or takes
 * one off. A draft runs estimate() and then save(), which uploads if needed, attaches the
 * reference and reads the account back; the plan, the uploaded reference and the uncertain flag
 * carry progress from one call to the next. The reference an upload returns must pass
 * profileImageUri(), the same check that other references get. Owner and epoch are captured at the
 * start and compared again after waits, because the signed-in account can change while a request
 * is under way.
 */
#include "core/profile_media.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unlike QByteArray::fromPercentEncoding, refuses a "%" that is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie inside the text: for "%2" the index 0 + 2 equals the size, so it is
        // refused, while "%2E" passes.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%2E" gives 2 * 16 + 14 = 46, a dot. The text is decoded once, so "%252E" becomes "%2E"
        // and not a dot.
        decoded += char(high * 16 + low);
        i += 2;
    }
    return decoded;
}

// Compares whole segments between slashes: "a/../b" climbs, while "a..b" and "..." do not.
bool climbs(std::string_view decoded)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t end = decoded.find('/', start);
        // In the last segment end is npos; the count is then huge and substr cuts it to what
        // remains.
        const std::string_view segment = decoded.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

std::string checkedPurpose(std::string purpose)
{
    if (purpose != "avatar" && purpose != "cover")
        throw ArgumentError("purpose: \"" + purpose + "\" is neither \"avatar\" nor \"cover\"");
    return purpose;
}

const char* queryFlag(bool value)
{
    return value ? "true" : "false";
}

// Turns just the ArgumentError of Api::uri() into none; other exceptions pass through.
std::optional<QUrl> serviceUri(const Api& api, std::string_view path)
{
    try {
        return api.uri(path);
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

} // namespace

bool acceptableUploadPlan(const Json& plan, qsizetype byteSize)
{
    // The size names the very file asked about, so it must be exact, though it may be written
    // as 4096.0; the two estimates are only shown, and may come with a fraction as well.
    const Json& size = valueAt(plan, "byte_size");
    const bool sameSize = size.is_number_float() ? size.get<double>() == double(byteSize)
                                                 : integerOf(size) == std::int64_t(byteSize);
    // planBytes() is tested for presence, not for its value, so a remaining quota of 0 bytes is
    // still an acceptable plan.
    return sameSize && planBytes(plan, "stored_bytes") && planBytes(plan, "quota_remaining_bytes")
        && valueAt(plan, "over_quota").is_boolean()
        && valueAt(plan, "original_available").is_boolean();
}

std::optional<std::int64_t> planBytes(const Json& plan, std::string_view key)
{
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const Json& value = valueAt(plan, key);
    if (!value.is_number_float())
        return clampedIntegerOf(value, least, most);
    const double whole = std::trunc(value.get<double>());
    // Truncation leaves NaN and the infinities as they are, so this test catches them before the
    // range checks.
    if (!std::isfinite(whole))
        return std::nullopt;
    // 2^63 is the first double past the largest count; -2^63 is the least count itself.
    if (whole >= 0x1p63)
        return most;
    if (whole <= -0x1p63)
        return least;
    // The bounds above make this conversion defined, since casting a double outside the 64-bit
    // range is undefined behaviour. 1536.7 gives 1536.
    return std::int64_t(whole);
}

std::optional<QUrl> profileImageUri(const Api& api, const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // A leading "//" names another host under the current scheme, so it must not pass as a path of
    // the service.
    if (text.empty() || text.starts_with("//"))
        return std::nullopt;

    // QUrl and the network stack both decode "%2E" and fold dot segments, so an encoded ".."
    // would still climb out of the media folder: the check runs on the decoded text.
    const std::optional<std::string> decoded = percentDecoded(text);
    if (!decoded || climbs(*decoded))
        return std::nullopt;

    const QUrl address(qstr(text), QUrl::StrictMode);
    if (!address.isValid() || !address.userInfo().isEmpty() || address.hasFragment())
        return std::nullopt;

    // An absolute address must be https and is returned unchanged, its query included. What goes
    // on below has no scheme and must start with a slash.
    if (!address.scheme().isEmpty()) {
        if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return address;
    }

    if (!text.starts_with('/') || !address.query().isEmpty())
        return std::nullopt;
    if (climbs(utf8(address.path(QUrl::FullyDecoded))))
        return std::nullopt;

    // The path as it was written, still encoded; an empty query adds nothing.
    const std::string_view path = std::string_view(text).substr(0, text.find('?'));
    constexpr std::string_view proxied = "/api/proxy/media/";
    constexpr std::string_view versioned = "/api/v1";
    // Three spellings lead to the media folder: "/api/proxy/media/a.jpg", "/api/v1/media/a.jpg"
    // and "/a.jpg" each become "/media/a.jpg". The second keeps its own "/media" because only
    // "/api/v1" is cut off.
    if (path.starts_with(proxied))
        return serviceUri(api, "/media/" + std::string(path.substr(proxied.size())));
    if (path.starts_with("/api/v1/media/"))
        return serviceUri(api, path.substr(versioned.size()));
    return serviceUri(api, "/media" + std::string(path));
}

// ---------------------------------------------------------------------------------------------
// Putting a picture on the profile

ProfileMediaDraft::ProfileMediaDraft(
    AppController& controller, std::string purpose, QByteArray bytes)
    : m_controller(controller)
    , m_purpose(checkedPurpose(std::move(purpose)))
    , m_bytes(std::move(bytes))
    , m_owner(controller.accountId())
    , m_epoch(controller.api().sessionEpoch())
{
}

std::string ProfileMediaDraft::field() const
{
    return m_purpose + "_url";
}

void ProfileMediaDraft::checkOwner() const
{
    // A draft made with nobody signed in has no owner. The explicit test is needed because two
    // empty ids would compare equal.
    if (m_controller.api().sessionEpoch() != m_epoch || !m_controller.account() || !m_owner
        || m_controller.accountId() != m_owner)
        throw ApiFailure("session_changed", 401);
}

QCoro::Task<void> ProfileMediaDraft::estimate(std::optional<bool> keepOriginal)
{
    checkOwner();
    // Dropped before the request, so that a failed estimate cannot leave an older plan for save()
    // to rely on. The choice is kept because upload() must send the one that was estimated.
    m_plan.reset();
    m_keepOriginal = keepOriginal;
    Json query = {{"content_type", "image/jpeg"}, {"byte_size", m_bytes.size()}};
    if (keepOriginal)
        query["keep_original"] = queryFlag(*keepOriginal);
    QCoro::Task<Json> reading
        = m_controller.api().request("GET", "/media/upload-plan", ApiRequest::withQuery(query));
    const Json reply = co_await std::move(reading);
    checkOwner();
    Json plan = object(reply);
    if (!acceptableUploadPlan(plan, m_bytes.size()))
        throw ApiFailure("invalid_response", 502);
    m_plan = std::move(plan);
}

// The coroutine works on this draft's members, so the draft must outlive the task.
QCoro::Task<void> ProfileMediaDraft::save()
{
    if (m_saving)
        co_return;
    checkOwner();
    if (m_uncertain)
        throw ApiFailure("upload_uncertain", 0);
    // A finished upload needs no plan any more. Before that, a missing plan or an unreadable
    // over_quota counts as over quota.
    if (!m_uploaded && (!m_plan || boolAt(*m_plan, "over_quota").value_or(true)))
        throw ApiFailure("upload_plan_required", 0);

    m_saving = true;
    try {
        if (!m_uploaded) {
            QCoro::Task<void> uploading = upload();
            co_await std::move(uploading);
        }
        const std::string key = field();
        const Json reference = *m_uploaded;

        QCoro::Task<Json> reading = m_controller.refreshAccount(*m_owner);
        const Json account = co_await std::move(reading);
        checkOwner();
        // Skips the change when the account already holds the reference, for instance after an
        // earlier save whose attachment succeeded but whose confirmation failed.
        if (valueAt(account, key) != reference) {
            Json body = Json::object();
            body[key] = reference;
            QCoro::Task<Json> attaching = m_controller.api().request(
                "PATCH", "/account/profile-media", ApiRequest::json(std::move(body)));
            co_await std::move(attaching);
            checkOwner();
        }
        QCoro::Task<Json> confirming = m_controller.refreshAccount(*m_owner);
        const Json confirmed = co_await std::move(confirming);
        checkOwner();
        if (valueAt(confirmed, key) != reference)
            throw ApiFailure("profile_readback", 0);
    } catch (...) {
        // Cleared on failure too, or later saves would return at once without doing anything.
        // m_uploaded survives, so a retry after a finished upload goes straight to the attachment.
        m_saving = false;
        throw;
    }
    m_saving = false;
}

QCoro::Task<void> ProfileMediaDraft::upload()
{
    Json query = {{"purpose", m_purpose}};
    if (m_keepOriginal)
        query["keep_original"] = queryFlag(*m_keepOriginal);
    ApiRequest options = ApiRequest::withQuery(std::move(query));
    // Assigned and not moved: the draft keeps its bytes for another attempt when an upload fails
    // without taking effect.
    options.fileBytes = m_bytes;
    options.filename = m_purpose + ".jpg";
    options.contentType = "image/jpeg";

    std::string reference;
    try {
        QCoro::Task<Json> sending
            = m_controller.api().request("POST", "/media/uploads", std::move(options));
        const Json reply = co_await std::move(sending);
        checkOwner();
        const Json& url = valueAt(reply, "url");
        if (!url.is_string() || !profileImageUri(m_controller.api(), url))
            throw ApiFailure("invalid_response", 502);
        reference = url.get<std::string>();
    } catch (const ApiFailure& failure) {
        // The picture may be stored already; a second upload could store it twice.
        if (failure.mayHaveTakenEffect())
            m_uncertain = true;
        throw;
    }
    // Reached after the reply has passed its checks, so save() never attaches an unchecked
    // reference.
    m_uploaded = std::move(reference);
}

// The purpose is taken by value, so the coroutine owns it across suspensions; the controller is a
// reference and must outlive the task.
QCoro::Task<void> removeProfilePhoto(AppController& controller, std::string purpose)
{
    purpose = checkedPurpose(std::move(purpose));
    const std::optional<std::string> owner = controller.accountId();
    const int epoch = controller.api().sessionEpoch();
    const std::string key = purpose + "_url";
    if (!owner)
        throw ApiFailure("session_changed", 401);

    QCoro::Task<Json> reading = controller.refreshAccount(*owner);
    const Json account = co_await std::move(reading);
    if (controller.api().sessionEpoch() != epoch || controller.accountId() != owner)
        throw ApiFailure("session_changed", 401);
    if (!valueAt(account, key).is_null()) {
        Json body = Json::object();
        // An explicit null asks for the removal; leaving the key out would send an empty object
        // that names no picture.
        body[key] = nullptr;
        QCoro::Task<Json> removing = controller.api().request(
            "PATCH", "/account/profile-media", ApiRequest::json(std::move(body)));
        co_await std::move(removing);
    }
    // Success is judged by a fresh reading of the account, not by the reply to the change.
    QCoro::Task<Json> confirming = controller.refreshAccount(*owner);
    const Json confirmed = co_await std::move(confirming);
    if (!valueAt(confirmed, key).is_null())
        throw ApiFailure("profile_readback", 0);
}
