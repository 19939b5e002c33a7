#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The colours the screens name by their system names ("blue", "orange", "secondaryLabel"...),
// with one fixed value for a light and one for a dark appearance. The appearance follows
// the application palette: a dark window background means dark.
class AppPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)

public:
    explicit AppPalette(QObject* parent = nullptr);

    struct Entry {
        QColor light;
        QColor dark;
    };

    bool isDark() const { return m_dark; }
    // The colour of a name in the current appearance; invalid for a name the table lacks.
    Q_INVOKABLE QColor color(const QString& name) const;
    static QColor color(const QString& name, bool dark);

    static QStringList names();
    // The standard blue of the light appearance: the fixed colour settings default to.
    static QColor standardBlue();

signals:
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateAppearance();

    bool m_dark = false;
};

} // namespace wl
