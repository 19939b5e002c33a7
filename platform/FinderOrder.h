#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace wl {

// The order in which a file browser lists names: digits compare by value ("Trip 2"
// before "Trip 10"), letters without regard to case, in the given locale's collation.
class FinderOrder {
public:
    explicit FinderOrder(const QLocale& locale = QLocale());

    int compare(const QString& a, const QString& b) const;
    bool lessThan(const QString& a, const QString& b) const { return compare(a, b) < 0; }

    // Stable: names that collate alike keep their incoming order.
    void sort(QStringList& names) const;

    template <typename T, typename KeyOf>
    void sortBy(std::vector<T>& items, KeyOf keyOf) const
    {
        std::stable_sort(items.begin(), items.end(),
                         [&](const T& a, const T& b) { return compare(keyOf(a), keyOf(b)) < 0; });
    }

private:
    QCollator m_collator;
};

// Order by Unicode scalar values after canonical (NFC) normalisation; canonically
// equivalent texts compare equal.
int compareUnicodeScalars(const QString& a, const QString& b);
bool canonicallyEquivalent(const QString& a, const QString& b);

} // namespace wl
