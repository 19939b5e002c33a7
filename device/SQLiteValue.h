#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace wl {

// One column value of a result row, typed by the value's own storage class (SQLite's
// dynamic typing), not by the column's declared type.
class SQLiteValue {
public:
    enum class Kind { integer, real, text, blob, null };

    SQLiteValue() = default; // null

    static SQLiteValue fromInteger(qint64 value) { return SQLiteValue(Storage(std::in_place_index<0>, value)); }
    static SQLiteValue fromReal(double value) { return SQLiteValue(Storage(std::in_place_index<1>, value)); }
    static SQLiteValue fromText(const QString& value) { return SQLiteValue(Storage(std::in_place_index<2>, value)); }
    static SQLiteValue fromBlob(const QByteArray& value) { return SQLiteValue(Storage(std::in_place_index<3>, value)); }
    static SQLiteValue null() { return SQLiteValue(); }

    Kind kind() const { return Kind(m_storage.index()); }
    bool isNull() const { return kind() == Kind::null; }

    std::optional<qint64> integer() const;
    std::optional<double> real() const;
    std::optional<QString> text() const;
    std::optional<QByteArray> blob() const;

    // The value as an integer where that makes sense, else 0: an integer as it is; a text
    // that is exactly an optional sign and decimal digits within 64 bits; a finite real
    // within range, truncated toward zero. Blobs, nulls and everything else give 0, so a
    // stored 0 cannot be told from a value that does not convert.
    qint64 int64Value() const;

    friend bool operator==(const SQLiteValue&, const SQLiteValue&) = default;

private:
    using Storage = std::variant<qint64, double, QString, QByteArray, std::monostate>;
    explicit SQLiteValue(Storage storage) : m_storage(std::move(storage)) {}

    Storage m_storage{std::in_place_index<4>};
};

} // namespace wl
