/*
 * Compares names in two independent ways: through a QCollator configured once in the constructor,
 * and by code point after normalisation, where equivalence means a comparison of zero.
 */
#include "platform/FinderOrder.h"

namespace wl {

FinderOrder::FinderOrder(const QLocale& locale) : m_collator(locale)
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setIgnorePunctuation(false);
}

int FinderOrder::compare(const QString& a, const QString& b) const
{
    const int result = m_collator.compare(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void FinderOrder::sort(QStringList& names) const
{
    std::stable_sort(names.begin(), names.end(), [this](const QString& a, const QString& b) { return compare(a, b) < 0; });
}

int compareUnicodeScalars(const QString& a, const QString& b)
{
    // UTF-32 is compared because UTF-16 would put U+10000, stored as surrogates from U+D800,
    // before U+E000.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [l, r] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    // A text that runs out first is a prefix of the other and sorts before it.
    if (l == left.end())
        return r == right.end() ? 0 : -1;
    if (r == right.end())
        return 1;
    return *l < *r ? -1 : 1;
}

bool canonicallyEquivalent(const QString& a, const QString& b)
{
    return compareUnicodeScalars(a, b) == 0;
}

} // namespace wl
