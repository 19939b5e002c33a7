#include "screens/import/ImportWizardIcons.h"

namespace wl::ImportWizardIcons {

QStringList iconNames()
{
    return { QStringLiteral("checkmark"), QStringLiteral("exclamationmark.triangle.fill"),
        // The file step, its checklist, the summary and the result.
        QStringLiteral("doc.badge.plus"), QStringLiteral("doc.text"), QStringLiteral("doc"),
        QStringLiteral("xmark.circle.fill"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("mappin.and.ellipse"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"),
        QStringLiteral("suitcase.fill"), QStringLiteral("suitcase"), QStringLiteral("shoeprints.fill"),
        QStringLiteral("mappin.circle.fill"), QStringLiteral("mappin.circle"),
        // The routes and tracks pages of the second step.
        QStringLiteral("circle"),
        QStringLiteral("arrow.triangle.turn.up.right.diamond"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath"),
        QStringLiteral("info.circle"),
        // The waypoints step, its table and the symbol picker.
        QStringLiteral("mappin.slash"), QStringLiteral("pencil"), QStringLiteral("xmark"),
        QStringLiteral("exclamationmark.circle.fill"),
        QStringLiteral("magnifyingglass"), QStringLiteral("shippingbox"), QStringLiteral("questionmark.square.dashed") };
}

} // namespace wl::ImportWizardIcons
