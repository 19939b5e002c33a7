#include "symbols/SymbolResources.h"

#include <QtGlobal>

#include <mutex>

// Resources of a static library are kept by the linker only when registered by hand,
// and the registration must be made outside any namespace.
static void registerSymbolResources()
{
    Q_INIT_RESOURCE(wl_symbol_art);
}

namespace wl {

void ensureSymbolResourcesRegistered()
{
    static std::once_flag once;
    std::call_once(once, registerSymbolResources);
}

} // namespace wl
