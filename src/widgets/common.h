#pragma once
// Small views that every area shares. Each lives in a file of its own, named for what it
// holds; this header gathers them for the screens that use many.

#include "widgets/app_page.h"
#include "widgets/arranged_box.h"
#include "widgets/avatar.h"
#include "widgets/brand.h"
#include "widgets/current_theme.h"
#include "widgets/drop_down.h"
#include "widgets/elided.h"
#include "widgets/failure_text.h"
#include "widgets/follow_language.h"
#include "widgets/heading.h"
#include "widgets/icons.h"
#include "widgets/pictures.h"
#include "widgets/placement.h"
#include "widgets/plain_text.h"
#include "widgets/progress.h"
#include "widgets/remote_list.h"
#include "widgets/sheets.h"
#include "widgets/state_message.h"
#include "widgets/surface_button.h"
#include "widgets/voluntary_names.h"
