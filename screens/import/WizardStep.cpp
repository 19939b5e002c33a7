/*
 * Turns a raw integer into a wizard step, or into nothing when it is out of range, and a step into
 * its title.
 */
#include "screens/import/WizardStep.h"

namespace wl {

std::optional<WizardStep> wizardStepFromRaw(int raw)
{
    switch (raw) {
    case 0:
        return WizardStep::fileAndCheck;
    case 1:
        return WizardStep::dataAndPreparation;
    case 2:
        return WizardStep::summaryAndExecution;
    default:
        return std::nullopt;
    }
}

QString wizardStepTitle(WizardStep step)
{
    switch (step) {
    case WizardStep::fileAndCheck:
        return QStringLiteral("File & Check");
    case WizardStep::dataAndPreparation:
        return QStringLiteral("Data & Preparation");
    case WizardStep::summaryAndExecution:
        return QStringLiteral("Summary & Execution");
    }
    // Reached only by a value that is none of the three enumerators, such as a cast from 7.
    return {};
}

} // namespace wl
