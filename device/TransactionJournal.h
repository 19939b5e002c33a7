#pragma once

#include "device/SafeWriteTransaction.h"
#include "platform/Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace wl {

// The safe-write journal: a JSON array of transactions kept in the user defaults under one
// key, updated at every stage of a write and rid of an entry once its write completed.
// Entries of failed or interrupted writes stay (they say where a backup was kept); a
// completed entry never outlives the next update. GUI thread only; every call runs to its
// end without suspending, so journals on the same key never interleave their updates.
class TransactionJournal {
public:
    TransactionJournal(Settings& settings, QString storageKey);

    const QString& storageKey() const { return m_storageKey; }

    // Empty when nothing is stored or the stored text cannot be decoded.
    QList<SafeWriteTransaction> load() const;
    void save(const QList<SafeWriteTransaction>& transactions);
    // Replaces the entry with the same id in place, or appends it.
    void upsert(const SafeWriteTransaction& transaction);
    // Drops every entry with this id.
    void remove(const QUuid& id);

    // The stored form: compact JSON, keys in field order, empty optionals left out.
    static QByteArray encode(const QList<SafeWriteTransaction>& transactions);
    // Throws JsonDecodeError.
    static QList<SafeWriteTransaction> decode(const QByteArray& text);

private:
    Settings& m_settings;
    QString m_storageKey;
};

} // namespace wl
