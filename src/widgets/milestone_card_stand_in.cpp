/*
 * Builds a framed card from a milestone request: the sentence and the day, with the caption above
 * or below them.
 */
#include "widgets/milestone_card_stand_in.h"

#include "widgets/content_panel.h"
#include "widgets/post_content.h"

#include <QLabel>

QWidget* milestoneShareCard(const MilestoneCardRequest& request)
{
    QList<QWidget*> children;
    QLabel* caption = request.caption.isEmpty() ? nullptr : panelText(request.caption);
    // Any placement but "below", an empty one included, puts the caption first, so a caption that
    // was given shows exactly once.
    if (caption && request.captionPlacement != QLatin1String("below"))
        children << caption;
    children << panelText(milestoneText(request.selection), 20, QFont::Bold);
    children << panelLabel(qstr(stringAt(request.selection, "achieved_on").value_or("")));
    if (caption && request.captionPlacement == QLatin1String("below"))
        children << caption;
    auto* card = new ContentPanel(children, false, request.skin);
    card->setObjectName(QStringLiteral("salah-share-card"));
    card->setProperty("opacity", request.panelOpacity);
    card->setProperty("selection", QString::fromStdString(dumpJson(request.selection)));
    return card;
}
