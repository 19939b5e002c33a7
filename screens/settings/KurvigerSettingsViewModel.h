#pragma once

#include "screens/settings/SettingsPaneViewModel.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The "Kurviger" pane: which Kurviger weighting each Garmin routing mode becomes in the
// route hand-off link, and the weighting of the route as a whole.
//
// Rows 0 to 6 are the routing modes (faster time to adventurous level 4), row 7 the route
// default. A row shows the weighting whose stored text equals the key's text exactly; any
// other text shows the row's default weighting and stays stored until the user picks.
class KurvigerSettingsViewModel : public SettingsPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList weightLabels READ weightLabels CONSTANT)
    Q_PROPERTY(QStringList modeTitles READ modeTitles CONSTANT)
    Q_PROPERTY(QList<int> selectedWeights READ selectedWeights NOTIFY valuesChanged)

public:
    explicit KurvigerSettingsViewModel(QObject* parent = nullptr);
    explicit KurvigerSettingsViewModel(Settings* settings, QObject* parent = nullptr);

    static constexpr int defaultWeightRow = 7;

    // "Beeline", "Fastest", "Curvy (fast)", "Curvy", "Curvy Booster", in weighting order.
    static QStringList weightLabels();
    // The picker labels of rows 0 to 6.
    static QStringList modeTitles();
    // The key of a row (0 to 7).
    static QString rowKey(int row);
    // The index of the weighting a row shows while its key holds no weighting.
    static int defaultWeightIndex(int row);

    // The shown weighting index of each of the eight rows.
    QList<int> selectedWeights() const;
    Q_INVOKABLE void chooseWeight(int row, int weightIndex);
};

} // namespace wl
