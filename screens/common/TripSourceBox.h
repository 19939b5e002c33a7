#pragma once

namespace wl {

class TripSourceLoader;

// The window's source box as the trip list sees it: the list hands itself over as the loader
// of the sources the box opens, and asks the box to open its panel again when a refresh
// finds no source loaded.
class TripSourceBox {
public:
    virtual ~TripSourceBox() = default;
    // Not owned; nullptr detaches the loader.
    virtual void setLoader(TripSourceLoader* loader) = 0;
    // Loads over MTP at once or opens the panel of the box's mode.
    virtual void load() = 0;
    // The loader's source, load under way or last failure changed: the box shows them anew.
    virtual void showLoaderState() = 0;
};

} // namespace wl
