/*
 * Resolves a prayer key in the bundled registry in a single pass, keeping a registry that cannot
 * be loaded, which throws, apart from an entry that is absent or malformed, which answers none.
 */
#include "core/prayer_rakat.h"

#include "core/errors.h"
#include "core/json.h"

namespace {

const QString registryPath = QStringLiteral("assets/data/prayer-registry.json");

} // namespace

QCoro::Task<std::optional<int>> defaultFardRakat(std::string prayerKey, const AssetReader& assets)
{
    const auto bytes = assets.read(registryPath);
    if (!bytes)
        throw PlatformFailure("asset_unavailable", utf8(registryPath));
    const auto registry = parseJson(*bytes);
    if (!registry)
        throw FormatError("The prayer registry is not JSON");
    // value() throws on anything but an object, so another kind of root is swapped for a null
    // value first.
    const Json counts
        = object(registry->is_object() ? registry->value("obligatory_rakat", Json()) : Json());
    const auto entry = counts.find(prayerKey);
    if (entry == counts.end() || !entry->is_array() || entry->empty())
        co_return std::nullopt;
    const Json& first = entry->front();
    const auto value = integerOf(first, 2, 20);
    if (!value)
        co_return std::nullopt;
    co_return int(*value);
}
