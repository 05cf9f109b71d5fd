#pragma once
// STAND-IN for the Salah milestone picture card (SalahShareCard), which the Salah sharing work
// provides. Post content asks for the card through milestoneShareCard(); until that card is in,
// the function draws the milestone's sentence and day in a plain frame. Replace its body with the
// real card when it lands; the arguments are the card's own.

#include "core/json.h"

#include <QString>

class QWidget;

struct MilestoneCardRequest
{
    // "milestone_key", "achieved_on", "parameters" and, when known, "display_mosque_name".
    Json selection;
    QString format;
    QString authorName;
    QString language;
    QString caption;
    QString captionPlacement;
    QString captionAlign;
    QString skin;
    QString background;
    double panelOpacity = 0.85;
};

QWidget* milestoneShareCard(const MilestoneCardRequest& request);
