#include "core/profile_media.h"

#include "core/api.h"
#include "core/errors.h"

#include <QByteArray>
#include <QString>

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
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += char(high * 16 + low);
        i += 2;
    }
    return decoded;
}

bool climbs(std::string_view decoded)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t end = decoded.find('/', start);
        const std::string_view segment = decoded.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

std::optional<QUrl> serviceUri(const Api& api, std::string_view path)
{
    try {
        return api.uri(path);
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QUrl> profileImageUri(const Api& api, const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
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
    if (path.starts_with(proxied))
        return serviceUri(api, "/media/" + std::string(path.substr(proxied.size())));
    if (path.starts_with("/api/v1/media/"))
        return serviceUri(api, path.substr(versioned.size()));
    return serviceUri(api, "/media" + std::string(path));
}
