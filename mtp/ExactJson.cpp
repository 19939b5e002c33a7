/*
 * Reads and writes JSON without passing a number through a double. parse() runs a recursive
 * descent Parser over the bytes and builds a tree of Values, in which a number stays the text it
 * was written as; write() walks such a tree and puts that text back unchanged. Turning a number
 * into an integer is left to the integer readers, which take it through requireNumber() and
 * exactInteger() and then check the range of their type. The keyed readers build on require(), so
 * a missing key, a null or a wrong kind ends in a JsonDecodeError.
 */
#include "mtp/ExactJson.h"

#include "platform/StrictJson.h"

#include <limits>

namespace dravon::json {

using wl::JsonDecodeError;

Value Value::boolean(bool b)
{
    Value v;
    v.m_kind = Kind::boolean;
    v.m_bool = b;
    return v;
}

// The lexeme is stored unchecked and write() emits it as it stands, so it must already be a valid
// JSON number; exactInteger() relies on that grammar too.
Value Value::number(QByteArray lexeme)
{
    Value v;
    v.m_kind = Kind::number;
    v.m_number = std::move(lexeme);
    return v;
}

// Decimal text keeps every digit: 9007199254740993, which a double would round to
// 9007199254740992, stays exact.
Value Value::integer(qint64 n)
{
    return number(QByteArray::number(n));
}

Value Value::unsignedInteger(quint64 n)
{
    return number(QByteArray::number(n));
}

Value Value::string(QString s)
{
    Value v;
    v.m_kind = Kind::string;
    v.m_string = std::move(s);
    return v;
}

Value Value::array(std::vector<Value> elements)
{
    Value v;
    v.m_kind = Kind::array;
    v.m_elements = std::move(elements);
    return v;
}

Value Value::object(Members members)
{
    Value v;
    v.m_kind = Kind::object;
    v.m_members = std::move(members);
    return v;
}

// Searches from the back, so {"a":1,"a":2} gives 2, while both members stay stored and are written
// again. The pointer leads into the member vector, so a later append() may leave it dangling.
const Value* Value::find(const QString& key) const
{
    for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
        if (it->first == key)
            return &it->second;
    }
    return nullptr;
}

namespace {

// The top value has depth 0, so a value inside 64 containers still parses and one inside 65 is
// refused. This bounds the recursion through value(), object() and array(), and with it the stack
// they use.
constexpr int maxDepth = 64;

// Works on a view, so the bytes must outlive the parser; the Values it returns own their text.
// value() and the methods it calls start with m_pos on their first byte and leave it just past
// their last one.
class Parser {
public:
    explicit Parser(QByteArrayView text) : m_text(text) {}

    Value document()
    {
        skipWhitespace();
        Value v = value(0);
        skipWhitespace();
        // A value may end before the text does: in 01, number() stops after the 0, and the 1 is
        // refused here.
        if (m_pos != m_text.size())
            fail("unexpected text after the value");
        return v;
    }

private:
    // The offset counts bytes from 0, not characters.
    [[noreturn]] void fail(const char* what) const
    {
        throw JsonDecodeError(QStringLiteral("Malformed JSON at offset %1: %2").arg(m_pos).arg(QLatin1String(what)));
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' given at the end matches nothing the callers look for, so they need no end check of
    // their own. string() reads m_text directly and therefore calls atEnd() itself.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipWhitespace()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    void literal(const char* word)
    {
        for (const char* p = word; *p; ++p) {
            if (peek() != *p)
                fail("invalid literal");
            ++m_pos;
        }
    }

    Value value(int depth)
    {
        if (depth > maxDepth)
            fail("nesting too deep");
        switch (peek()) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"':
            return Value::string(string());
        case 't':
            literal("true");
            return Value::boolean(true);
        case 'f':
            literal("false");
            return Value::boolean(false);
        case 'n':
            literal("null");
            return Value();
        // Empty text and stray characters land here too; number() refuses them as an invalid
        // value.
        default:
            return number();
        }
    }

    Value object(int depth)
    {
        ++m_pos;
        Value result = Value::object();
        skipWhitespace();
        // The empty object is settled before the loop, because the loop demands a key after each
        // comma; {"a":1,} is therefore refused.
        if (peek() == '}') {
            ++m_pos;
            return result;
        }
        for (;;) {
            skipWhitespace();
            if (peek() != '"')
                fail("expected a key");
            QString key = string();
            skipWhitespace();
            if (peek() != ':')
                fail("expected ':'");
            ++m_pos;
            skipWhitespace();
            // Depth grows only on entering a container, so the number of members in one object
            // does not count towards maxDepth.
            Value member = value(depth + 1);
            result.append(std::move(key), std::move(member));
            skipWhitespace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return result;
            }
            fail("expected ',' or '}'");
        }
    }

    Value array(int depth)
    {
        ++m_pos;
        std::vector<Value> elements;
        skipWhitespace();
        // Only an empty array may close here. After a comma the loop goes straight to value(),
        // which refuses a ']', so [1,] fails.
        if (peek() == ']') {
            ++m_pos;
            return Value::array(std::move(elements));
        }
        for (;;) {
            skipWhitespace();
            elements.push_back(value(depth + 1));
            skipWhitespace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return Value::array(std::move(elements));
            }
            fail("expected ',' or ']'");
        }
    }

    // Takes exactly four digits of either case, the highest first: 00e9 gives 0xE9. A string that
    // closes too early fails, as the quote is no digit.
    int hex4()
    {
        int result = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                fail("invalid \\u escape");
            result = result * 16 + digit;
            ++m_pos;
        }
        return result;
    }

    QString string()
    {
        ++m_pos;
        QByteArray raw;
        QString result;
        auto flush = [&] {
            result += QString::fromUtf8(raw);
            raw.clear();
        };
        for (;;) {
            if (atEnd())
                fail("unterminated string");
            const char c = m_text[m_pos++];
            if (c == '"')
                break;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("control character in string");
            if (c != '\\') {
                raw.append(c);
                continue;
            }
            if (atEnd())
                fail("unterminated escape");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"': raw.append('"'); break;
            case '\\': raw.append('\\'); break;
            case '/': raw.append('/'); break;
            case 'b': raw.append('\b'); break;
            case 'f': raw.append('\f'); break;
            case 'n': raw.append('\n'); break;
            case 'r': raw.append('\r'); break;
            case 't': raw.append('\t'); break;
            case 'u': {
                // The bytes collected so far must be decoded first, or the escaped character would
                // land ahead of them.
                flush();
                const int unit = hex4();
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (peek() != '\\')
                        fail("unpaired surrogate");
                    ++m_pos;
                    if (peek() != 'u')
                        fail("unpaired surrogate");
                    ++m_pos;
                    const int low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("unpaired surrogate");
                    result += QChar(char16_t(unit));
                    result += QChar(char16_t(low));
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    fail("unpaired surrogate");
                } else {
                    result += QChar(char16_t(unit));
                }
                break;
            }
            default:
                fail("invalid escape");
            }
        }
        flush();
        return result;
    }

    // Checks the grammar but computes nothing: the bytes from start to m_pos become the lexeme, so
    // 1.50 stays 1.50.
    Value number()
    {
        const qsizetype start = m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (peek() >= '0' && peek() <= '9')
                ++m_pos;
            return m_pos - from;
        };
        if (peek() == '-')
            ++m_pos;
        if (peek() == '0') {
            ++m_pos;
        } else if (digits() == 0) {
            fail("invalid value");
        }
        if (peek() == '.') {
            ++m_pos;
            if (digits() == 0)
                fail("invalid number");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (digits() == 0)
                fail("invalid number");
        }
        return Value::number(m_text.sliced(start, m_pos - start).toByteArray());
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

void writeString(QByteArray& out, const QString& s)
{
    out.append('"');
    // Runs of plain characters are converted together so that surrogate pairs stay whole.
    qsizetype runStart = 0;
    // Writes the plain run that stops before end; the run is empty when two escaped characters are
    // adjacent.
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            out.append(QStringView(s).sliced(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        const char* escape = nullptr;
        switch (u) {
        case u'"': escape = "\\\""; break;
        case u'\\': escape = "\\\\"; break;
        case u'\n': escape = "\\n"; break;
        case u'\r': escape = "\\r"; break;
        case u'\t': escape = "\\t"; break;
        case u'\b': escape = "\\b"; break;
        case u'\f': escape = "\\f"; break;
        default: break;
        }
        if (!escape && u >= 0x20)
            continue;
        // For a"b, the quote at index 1 first writes the run a, then its escape, and runStart
        // moves to 2; the flush after the loop writes b.
        flush(i);
        runStart = i + 1;
        if (escape)
            out.append(escape);
        else
            out.append(QByteArray("\\u00") + QByteArray::number(int(u), 16).rightJustified(2, '0'));
    }
    flush(s.size());
    out.append('"');
}

void writeValue(QByteArray& out, const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::null: out.append("null"); break;
    case Value::Kind::boolean: out.append(v.toBool() ? "true" : "false"); break;
    case Value::Kind::number: out.append(v.numberText()); break;
    case Value::Kind::string: writeString(out, v.text()); break;
    case Value::Kind::array: {
        out.append('[');
        bool first = true;
        for (const Value& e : v.elements()) {
            if (!first)
                out.append(',');
            first = false;
            writeValue(out, e);
        }
        out.append(']');
        break;
    }
    case Value::Kind::object: {
        out.append('{');
        bool first = true;
        for (const auto& [key, member] : v.members()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, key);
            out.append(':');
            writeValue(out, member);
        }
        out.append('}');
        break;
    }
    }
}

[[noreturn]] void wrongKind(const QString& key, const char* expected)
{
    throw JsonDecodeError(QStringLiteral("Expected %1 for \"%2\"").arg(QLatin1String(expected), key));
}

// The exact integer a number lexeme stands for, as sign and magnitude; false when the
// value has a fraction or its magnitude does not fit 64 bits. "1.0" and "1e3" are integers.
bool exactInteger(const QByteArray& lexeme, bool& negative, quint64& magnitude)
{
    qsizetype i = 0;
    negative = lexeme.startsWith('-');
    if (negative)
        ++i;
    // The value is held as digits times a power of ten. The point is dropped and each digit after
    // it lowers the exponent, so 12.50e1 becomes 1250 with exponent -1.
    QByteArray digits;
    qint64 exponent = 0;
    for (; i < lexeme.size() && lexeme[i] >= '0' && lexeme[i] <= '9'; ++i)
        digits.append(lexeme[i]);
    if (i < lexeme.size() && lexeme[i] == '.') {
        for (++i; i < lexeme.size() && lexeme[i] >= '0' && lexeme[i] <= '9'; ++i) {
            digits.append(lexeme[i]);
            --exponent;
        }
    }
    if (i < lexeme.size() && (lexeme[i] == 'e' || lexeme[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < lexeme.size() && (lexeme[i] == '+' || lexeme[i] == '-'))
            expNegative = lexeme[i++] == '-';
        qint64 e = 0;
        for (; i < lexeme.size(); ++i) {
            // Further digits are ignored once e reaches 100000, which keeps a long exponent from
            // overflowing qint64.
            if (e < 100000)
                e = e * 10 + (lexeme[i] - '0');
        }
        exponent += expNegative ? -e : e;
    }
    // Leading zeros carry no value: 0.05e2 gives 005 with exponent 0, which becomes 5. One digit
    // is kept so that zero remains recognisable.
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    // Trailing zeros move into the exponent, which cancels a fraction made of zeros: 1250 with
    // exponent -1 becomes 125 with exponent 0. An exponent still negative after this means a real
    // fraction.
    while (!digits.isEmpty() && digits.endsWith('0') && digits != "0") {
        digits.chop(1);
        ++exponent;
    }
    // Zero is settled before the exponent is tested, since 0e99 and 0.00 are both 0 whatever
    // exponent is left.
    if (digits == "0") {
        magnitude = 0;
        return true;
    }
    // The digits are nonzero here, so a power above 20 cannot fit quint64, whose maximum is
    // 18446744073709551615. Smaller powers that are still too much are caught in the loop below.
    if (exponent < 0 || exponent > 20)
        return false;
    quint64 value = 0;
    for (const char d : digits) {
        const quint64 digit = quint64(d - '0');
        // The test comes before the multiplication because unsigned overflow wraps silently. After
        // 1844674407370955161 a next digit 5 still fits, while a 6 is refused.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    for (qint64 e = 0; e < exponent; ++e) {
        if (value > std::numeric_limits<quint64>::max() / 10)
            return false;
        value *= 10;
    }
    magnitude = value;
    return true;
}

// Checks the kind only; whether the text stands for an integer is for exactInteger() to decide.
const Value& requireNumber(const Value& object, const QString& key)
{
    const Value& v = require(object, key);
    if (v.kind() != Value::Kind::number)
        wrongKind(key, "an integer");
    return v;
}

[[noreturn]] void outOfRange(const Value& v, const QString& key)
{
    throw JsonDecodeError(QStringLiteral("Number %1 for \"%2\" is not an integer in range")
                              .arg(QString::fromLatin1(v.numberText()), key));
}

} // namespace

Value parse(QByteArrayView utf8)
{
    return Parser(utf8).document();
}

QByteArray write(const Value& value)
{
    QByteArray out;
    writeValue(out, value);
    return out;
}

// Hands back its own argument, so the result lives only as long as value does. The context appears
// in the error message alone.
const Value& expectObject(const Value& value, const QString& context)
{
    if (!value.isObject())
        wrongKind(context, "an object");
    return value;
}

// The object check comes first so that a wrong container is not reported as a missing key. The
// result refers into object, which must outlive it. When a key repeats the last member decides,
// even if it is null and an earlier one is not.
const Value& require(const Value& object, const QString& key)
{
    expectObject(object, key);
    const Value* v = object.find(key);
    if (!v)
        throw JsonDecodeError(QStringLiteral("Missing key \"%1\"").arg(key));
    if (v->kind() == Value::Kind::null)
        throw JsonDecodeError(QStringLiteral("Null value for \"%1\"").arg(key));
    return *v;
}

QString requireString(const Value& object, const QString& key)
{
    const Value& v = require(object, key);
    if (v.kind() != Value::Kind::string)
        wrongKind(key, "a string");
    return v.text();
}

bool requireBool(const Value& object, const QString& key)
{
    const Value& v = require(object, key);
    if (v.kind() != Value::Kind::boolean)
        wrongKind(key, "a Boolean");
    return v.toBool();
}

const Value& requireObject(const Value& object, const QString& key)
{
    return expectObject(require(object, key), key);
}

// The elements still belong to object, so a temporary passed in here would leave the reference
// dangling.
const std::vector<Value>& requireArray(const Value& object, const QString& key)
{
    const Value& v = require(object, key);
    if (!v.isArray())
        wrongKind(key, "an array");
    return v.elements();
}

qint64 requireInt64(const Value& object, const QString& key)
{
    const Value& v = requireNumber(object, key);
    bool negative = false;
    quint64 magnitude = 0;
    if (!exactInteger(v.numberText(), negative, magnitude))
        outOfRange(v, key);
    if (negative) {
        // The negative side reaches one further than the positive: a magnitude of 2^63 is allowed
        // here but refused below.
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            outOfRange(v, key);
        // 2^63 has no positive qint64 to negate, so the minimum is returned directly.
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                          : -qint64(magnitude);
    }
    if (magnitude > quint64(std::numeric_limits<qint64>::max()))
        outOfRange(v, key);
    return qint64(magnitude);
}

quint64 requireUInt64(const Value& object, const QString& key)
{
    const Value& v = requireNumber(object, key);
    bool negative = false;
    quint64 magnitude = 0;
    // A minus sign is accepted on zero only: -0 reads as 0, -1 is refused.
    if (!exactInteger(v.numberText(), negative, magnitude) || (negative && magnitude != 0))
        outOfRange(v, key);
    return magnitude;
}

quint32 requireUInt32(const Value& object, const QString& key)
{
    const quint64 v = requireUInt64(object, key);
    // 4294967295 passes and 4294967296 does not. The member is looked up again because
    // outOfRange() quotes its original text, not the converted number.
    if (v > std::numeric_limits<quint32>::max())
        outOfRange(require(object, key), key);
    return quint32(v);
}

} // namespace dravon::json
