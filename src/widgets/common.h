#pragma once
// Views and wording shared by the screens.

#include "widgets/failure_text.h"
