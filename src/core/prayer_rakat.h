#pragma once
// The default number of obligatory rak'ah of a prayer, from the shipped prayer registry.

#include "core/assets.h"

#include <QCoroTask>

#include <optional>
#include <string>

// The first entry of the registry's "obligatory_rakat" list for the prayer key when it is an
// integer from 2 to 20; none otherwise. The registry is read afresh on every call; a registry that
// cannot be read (PlatformFailure "asset_unavailable") or decoded (FormatError) fails the task.
QCoro::Task<std::optional<int>> defaultFardRakat(
    std::string prayerKey, const AssetReader& assets = bundledAssets());
