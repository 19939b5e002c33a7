#include "screens/import/ImportWizardIcons.h"

namespace wl::ImportWizardIcons {

QStringList iconNames()
{
    return { QStringLiteral("checkmark"), QStringLiteral("exclamationmark.triangle.fill"),
        // The routes and tracks pages of the second step.
        QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle"),
        QStringLiteral("arrow.triangle.turn.up.right.diamond"),
        QStringLiteral("point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath"),
        QStringLiteral("shoeprints.fill"), QStringLiteral("info.circle") };
}

} // namespace wl::ImportWizardIcons
