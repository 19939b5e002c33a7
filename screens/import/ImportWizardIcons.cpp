#include "screens/import/ImportWizardIcons.h"

namespace wl::ImportWizardIcons {

QStringList iconNames()
{
    return { QStringLiteral("checkmark"), QStringLiteral("exclamationmark.triangle.fill"),
        // The waypoints step, its table and the symbol picker.
        QStringLiteral("mappin.slash"), QStringLiteral("pencil"), QStringLiteral("xmark"),
        QStringLiteral("xmark.circle.fill"), QStringLiteral("exclamationmark.circle.fill"),
        QStringLiteral("magnifyingglass"), QStringLiteral("shippingbox"), QStringLiteral("questionmark.square.dashed") };
}

} // namespace wl::ImportWizardIcons
