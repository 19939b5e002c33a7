#pragma once

#include "device/SafeWriteTransaction.h"
#include "platform/Settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace wl {

// The safe-write journal: a JSON array of transactions kept in the user defaults under one
// key, updated at every stage of a write (and synced to disk each time) and rid of an entry
// once nothing of its write is left to do. Entries of interrupted writes stay until a later
// connect of their navigator settles them (SafeWriteSettler). A stored journal that cannot
// be read is set aside under a new key, never written over. GUI thread only; every call runs
// to its end without suspending, so journals on the same key never interleave their updates.
//
// The journal works on its own object over the store of `settings`: a write or a settle still
// running when the owner of `settings` is gone (a window closed mid-write) keeps its journal.
class TransactionJournal {
public:
    TransactionJournal(const Settings& settings, QString storageKey);

    const QString& storageKey() const { return m_storageKey; }

    // Empty when nothing is stored or the stored value cannot be decoded (also a value cut
    // short, which reads back as text); such a value is moved whole to the key
    // "<storageKey>.unreadable-<UTC time>" (with "-2", "-3"… when taken) and noted for
    // takeSetAside.
    QList<SafeWriteTransaction> load() const;
    // The keys of the journals set aside since the last call, oldest first; they are then
    // forgotten (the journals themselves stay under their keys).
    QStringList takeSetAside();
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
    // Where the keys of the set-aside journals not yet told wait, one a line.
    QString untoldKey() const;
    QStringList setAsideKeys() const;

    std::unique_ptr<Settings> m_settings;
    QString m_storageKey;
};

} // namespace wl
