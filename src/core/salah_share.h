#pragma once
// The model under the Share Salah panel: which of a day's milestone offers fits the panel's mode
// and choices, trimmed to the details the user agreed to show (the selection); which prayers a
// selection speaks of; the body that registers it with the service; and, per open panel, which
// selections are registered already, so that each is created on the service only once.

#include "core/json.h"

#include <QObject>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The named choices of selectSalahOffer; the five switches keep details in, or prefer mosque and
// congregation milestones in mode "one".
struct SalahOfferChoices
{
    std::optional<std::string> chosen;
    std::set<std::string> custom;
    bool congregation = true;
    bool extras = true;
    bool mosque = true;
    bool place = true;
    bool time = true;
};

// "milestone.day_prayers_kept", "milestone.day_in_congregation" or
// "milestone.all_five_in_congregation".
bool isDayMilestone(std::string_view key);

// The five obligatory prayer keys in prayer order.
const std::vector<std::string>& salahPrayerKeys();

// The selection for the day ("yyyy-MM-dd") and mode ("one", "day", "custom", "voluntary"), a deep
// copy that shares nothing with the offers; none when no offer fits.
std::optional<Json> selectSalahOffer(const Json& offers, const std::string& day,
    const std::string& mode, const SalahOfferChoices& choices = SalahOfferChoices());

// The prayer keys a selection or an offer speaks of; day-level keys in prayer order.
std::vector<std::string> sharedPrayers(const Json& selection);

// {"milestone_key", "parameters", "achieved_on"} of a selection, the body that registers it.
Json salahMilestonePayload(const Json& selection);

class SalahMilestoneCreation;

// The selections that one open panel has registered, by their JSON text. A creation that fails
// is forgotten, so that the next attempt creates the milestone again.
class KeptSalahOffers
{
public:
    // Registers the milestone and gives the service's reply map.
    using Create = std::function<QCoro::Task<Json>()>;

    KeptSalahOffers();
    ~KeptSalahOffers();

    // The milestone id of the selection: the stored one, the running creation's, or a new
    // creation's. Fails with ("invalid_response", 502) when the reply has no non-empty text "id",
    // and passes on the creation's own failures.
    QCoro::Task<std::string> keep(Json selection, Create create);

    bool holds(const Json& selection) const;

private:
    using Pending = std::map<std::string, std::shared_ptr<SalahMilestoneCreation>>;
    // Shared with running creations, which may finish after the panel (and this) is gone.
    std::shared_ptr<Pending> m_pending;
};
