#include "screens/import/ImportWizardIcons.h"

namespace wl::ImportWizardIcons {

QStringList iconNames()
{
    return { QStringLiteral("checkmark"), QStringLiteral("exclamationmark.triangle.fill") };
}

} // namespace wl::ImportWizardIcons
