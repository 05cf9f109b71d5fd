#pragma once
// The countries of "/policy/countries": every country of the ISO 3166 list that the linked ICU
// knows, by its English name, all open for sign-up but those demo/countries.json closes.

#include "support/fake_service.h"

Json demoCountries();
