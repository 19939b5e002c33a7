#pragma once

#include <stdexcept>
#include <string>

namespace wl::usd {

// Why a 3D model file could not be read; what() is a text the caller can show the user.
class UsdReadError : public std::runtime_error {
public:
    explicit UsdReadError(const std::string& description)
        : std::runtime_error(description)
    {
    }
};

} // namespace wl::usd
