#pragma once

#include <QStringList>

namespace wl::ImportWizardIcons {

// Every icon name the import wizard's window uses.
QStringList iconNames();

} // namespace wl::ImportWizardIcons
