/*
 * Reads the text form of a layer by recursive descent: one Parser moves through the text with a
 * single position that its methods share. Prims, properties and metadata each have a method that
 * calls the next one down, and values are first read into a neutral TextValue, because their
 * grammar can be read before their use is known. parseProperty then decides from the property's
 * suffix whether a value gives targets, samples or a plain value, and toUsdValue converts the
 * latter two for the layer. Text that a method cannot read ends the whole read through fail(), so
 * no half-filled layer is returned.
 */
#include "vehicles/usd/UsdaParser.h"

#include "vehicles/usd/UsdReadError.h"

#include <charconv>
#include <cstddef>
#include <cmath>
#include <limits>
#include <optional>

namespace wl::usd {

namespace {

// The parser calls itself for each level, so this bounds the stack a file can make it use. Prims
// and values draw on one count: a property of a prim at depth 10 starts its value at depth 11,
// which leaves 53 further levels.
constexpr int maxNesting = 64;

// A parsed value before it is known what it stands for.
struct TextValue {
    // The words true, false and None arrive as identifiers and get their meaning only in
    // toUsdValue, while inf and nan are numbers from the start.
    enum class Kind { none, number, string, asset, path, identifier, tuple, list, dictionary };
    Kind kind = Kind::none;
    double number = 0;
    std::string text;
    std::vector<TextValue> items;
    // A list or tuple whose elements are all plain numbers, or all tuples of plain numbers
    // of one size and depth, is kept flat here instead of in `items` (which is then empty):
    // a whole value per number would cost a mesh's arrays fifty times their text.
    std::vector<double> numbers;
    // For "[(1, 2, 3), (4, 5, 6)]" the six numbers lie in a row, elementSize is 3 and nesting is
    // 2; for "[1, 2]" both are 1.
    int elementSize = 0; // numbers per element
    int nesting = 0; // levels of parentheses and brackets around each number
    // A dictionary keyed by numbers (time samples): the keys and their values.
    std::vector<double> sampleTimes;
    // Entry i belongs to sampleTimes[i]. Both stay in the order of the file, which need not be the
    // order of time.
    std::vector<TextValue> sampleValues;

    // An empty list or "()" is not flat although it has no items, so elementSize is at least 1
    // whenever this is true and may be divided by.
    bool isFlat() const { return items.empty() && !numbers.empty(); }
};

// Serves one text and one call of parseLayer, since the position is not set back to the start.
class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    UsdLayer parseLayer()
    {
        if (m_text.substr(0, 5) != "#usda")
            fail("the file does not start with \"#usda\"");
        // The rest of the first line, where the format's version stands, is dropped without being
        // checked.
        skipLine();
        UsdLayer layer;
        layer.root.path = "/";
        skipSpace();
        if (peek() == '(') {
            auto metadata = parseMetadata(0);
            for (auto& [name, value] : metadata) {
                // Any text other than "Z" counts as Y up, and a repeated entry overrides the one
                // before it. Without an entry the layer keeps the axis it was constructed with.
                if (name == "upAxis" && (value.kind == TextValue::Kind::string) && !value.text.empty())
                    layer.upAxis = value.text == "Z" ? 'Z' : 'Y';
            }
        }
        while (true) {
            skipSpace();
            if (atEnd())
                break;
            // Each pass either consumes a whole prim or throws, so the loop cannot stand still on
            // text it does not know.
            parsePrimOrSkip(layer.root, 0);
        }
        return layer;
    }

private:
    // Counts the lines only now, so that a good file pays nothing for it. The line is the one
    // where reading stopped: a fault noticed while a finished array is converted is reported at
    // the array's end, not at the faulty element.
    [[noreturn]] void fail(const std::string& what) const
    {
        int line = 1;
        for (size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n')
                ++line;
        }
        throw UsdReadError("The model file cannot be read: " + what + " (line " + std::to_string(line) + ").");
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The '\0' at the end matches none of the characters the callers look for, so they can test
    // the next character without a bounds check of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipLine()
    {
        while (!atEnd() && m_text[m_pos] != '\n')
            ++m_pos;
    }

    // Comments count as space here. String contents do not pass through this method, so a '#'
    // inside quotes stays part of the text.
    void skipSpace()
    {
        while (!atEnd()) {
            char c = m_text[m_pos];
            if (c == '#')
                skipLine();
            else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                ++m_pos;
            else
                break;
        }
    }

    void expect(char c)
    {
        skipSpace();
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

    // The space before the next token is consumed even when the answer is false, so after a failed
    // accept the position is at that token or at the end of the text.
    bool accept(char c)
    {
        skipSpace();
        if (peek() == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    static bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    // Colons and dots belong to the name, so "inputs:file.connect" is read as one word;
    // parseProperty cuts the suffix off afterwards.
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == ':' || c == '.'; }

    std::string parseName()
    {
        skipSpace();
        if (!isNameStart(peek()))
            fail("expected a name");
        size_t start = m_pos;
        while (!atEnd() && isNameChar(m_text[m_pos]))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Gives an empty string when no name follows, and puts the position back so that the chosen
    // method can read the word again.
    std::string peekName()
    {
        skipSpace();
        size_t save = m_pos;
        std::string name;
        if (isNameStart(peek()))
            name = parseName();
        m_pos = save;
        return name;
    }

    std::string parseString()
    {
        skipSpace();
        char quote = peek();
        if (quote != '"' && quote != '\'')
            fail("expected a string");
        // Needs all three quotes, so the empty string "" followed by something else is still read
        // as a plain string that closes at once.
        bool triple = m_text.substr(m_pos, 3) == std::string(3, quote);
        m_pos += triple ? 3 : 1;
        std::string out;
        while (true) {
            if (atEnd())
                fail("a string is not closed");
            char c = m_text[m_pos];
            if (triple ? m_text.substr(m_pos, 3) == std::string(3, quote) : c == quote) {
                m_pos += triple ? 3 : 1;
                return out;
            }
            if (!triple && c == '\n')
                fail("a string runs past the end of its line");
            // Both characters are taken together, so an escaped quote is never compared with the
            // closing one. Apart from \n and \t, the character after the backslash stands for
            // itself.
            if (c == '\\' && m_pos + 1 < m_text.size()) {
                char e = m_text[m_pos + 1];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                m_pos += 2;
                continue;
            }
            out += c;
            ++m_pos;
        }
    }

    // Stops at a line break too, so a forgotten closing character is reported on its own line
    // instead of swallowing the text up to the next one.
    std::string parseDelimited(char open, char close)
    {
        expect(open);
        size_t start = m_pos;
        while (!atEnd() && m_text[m_pos] != close && m_text[m_pos] != '\n')
            ++m_pos;
        if (peek() != close)
            fail(std::string("expected '") + close + "'");
        std::string out(m_text.substr(start, m_pos - start));
        ++m_pos;
        return out;
    }

    std::string parseAsset()
    {
        skipSpace();
        // The tripled form lets a path contain a single '@', which would end the plain form.
        if (m_text.substr(m_pos, 3) == "@@@") {
            m_pos += 3;
            size_t end = m_text.find("@@@", m_pos);
            if (end == std::string_view::npos)
                fail("an asset path is not closed");
            std::string out(m_text.substr(m_pos, end - m_pos));
            m_pos = end + 3;
            return out;
        }
        return parseDelimited('@', '@');
    }

    double parseNumber()
    {
        skipSpace();
        size_t start = m_pos;
        if (peek() == '-' || peek() == '+')
            ++m_pos;
        // Reached for "-inf" and "+inf"; parseValue reads the unsigned word as a name, because it
        // starts with a letter.
        if (m_text.substr(m_pos, 3) == "inf") {
            m_pos += 3;
            return m_text[start] == '-' ? -std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::infinity();
        }
        while (!atEnd()) {
            char c = m_text[m_pos];
            // A sign belongs to the number only right after the exponent letter: "1e-5" is one
            // number, while "1-5" stops after the 1.
            bool exponentSign
                = (c == '-' || c == '+') && m_pos > start && (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E');
            if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || exponentSign)
                ++m_pos;
            else
                break;
        }
        // std::from_chars accepts a leading minus but no plus, so the plus is stepped over.
        const char* first = m_text.data() + start + (m_text[start] == '+' ? 1 : 0);
        const char* last = m_text.data() + m_pos;
        double value = 0;
        auto [end, error] = std::from_chars(first, last, value);
        // The scan above takes any mix of digits, dots and exponent letters; this check refuses
        // what is not one number, such as "1.2.3", where the conversion ends early. A value too
        // large for a double is refused as well.
        if (error != std::errc() || end != last)
            fail("expected a number");
        return value;
    }

    // Picks the kind of value from its first character alone. Each bracket level adds one to
    // `depth`.
    TextValue parseValue(int depth)
    {
        if (depth > maxNesting)
            fail("values are nested too deeply");
        skipSpace();
        TextValue value;
        char c = peek();
        if (c == '(' || c == '[') {
            char close = c == '(' ? ')' : ']';
            value.kind = c == '(' ? TextValue::Kind::tuple : TextValue::Kind::list;
            ++m_pos;
            // The closing bracket is looked for again after each comma, so a trailing comma as in
            // "[1, 2,]" is accepted. Without a comma the bracket has to follow.
            while (!accept(close)) {
                addItem(value, parseValue(depth + 1));
                if (!accept(',')) {
                    expect(close);
                    break;
                }
            }
        } else if (c == '{') {
            value.kind = TextValue::Kind::dictionary;
            parseDictionary(value, depth + 1);
        } else if (c == '"' || c == '\'') {
            value.kind = TextValue::Kind::string;
            value.text = parseString();
        } else if (c == '@') {
            value.kind = TextValue::Kind::asset;
            value.text = parseAsset();
        } else if (c == '<') {
            value.kind = TextValue::Kind::path;
            value.text = parseDelimited('<', '>');
        } else if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
            value.kind = TextValue::Kind::number;
            value.number = parseNumber();
        } else if (isNameStart(c)) {
            std::string name = parseName();
            if (name == "inf" || name == "nan") {
                value.kind = TextValue::Kind::number;
                value.number = name == "inf" ? std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::quiet_NaN();
            } else {
                value.kind = TextValue::Kind::identifier;
                value.text = name;
            }
        } else {
            fail("expected a value");
        }
        return value;
    }

    // Keeps the container flat as long as each new element has the shape of the first. A row "(1,
    // 0)" has nesting 1, so "((1, 0), (0, 1))" becomes four numbers with elementSize 2 and nesting
    // 2, and a list of such matrices gets elementSize 4 and nesting 3.
    static void addItem(TextValue& container, TextValue&& item)
    {
        const bool flatItem = item.kind == TextValue::Kind::number
            || (item.kind == TextValue::Kind::tuple && item.isFlat());
        // Once `items` is in use the container stays that way, even if later elements would fit
        // the flat form; otherwise the order of the elements would be lost between two stores.
        if (flatItem && container.items.empty()) {
            const int size = item.kind == TextValue::Kind::number ? 1 : int(item.numbers.size());
            const int nesting = item.kind == TextValue::Kind::number ? 1 : item.nesting + 1;
            if (container.numbers.empty()) {
                container.elementSize = size;
                container.nesting = nesting;
            }
            if (size == container.elementSize && nesting == container.nesting) {
                if (item.kind == TextValue::Kind::number)
                    container.numbers.push_back(item.number);
                else
                    container.numbers.insert(container.numbers.end(), item.numbers.begin(), item.numbers.end());
                return;
            }
        }
        // Comes before the push so that the earlier elements keep their places: "[1, 2, \"a\"]"
        // ends up with three items, and toUsdValue can report the mixture.
        unflatten(container);
        container.items.push_back(std::move(item));
    }

    // Back to one value per element, once elements of another kind or size turn up.
    static void unflatten(TextValue& container)
    {
        if (!container.isFlat())
            return;
        const size_t size = size_t(container.elementSize);
        container.items.reserve(container.numbers.size() / size);
        for (size_t at = 0; at < container.numbers.size(); at += size) {
            TextValue element;
            if (container.nesting == 1) {
                element.kind = TextValue::Kind::number;
                element.number = container.numbers[at];
            } else {
                element.kind = TextValue::Kind::tuple;
                element.numbers.assign(container.numbers.begin() + std::ptrdiff_t(at),
                    container.numbers.begin() + std::ptrdiff_t(at + size));
                // The inner grouping of a nested element is not rebuilt: a 4 × 4 matrix comes back
                // as 16 numbers with nesting 2. That is enough, because flattenTuple uses only the
                // numbers and the depth.
                element.elementSize = 1;
                element.nesting = container.nesting - 1;
            }
            container.items.push_back(std::move(element));
        }
        container.numbers.clear();
        container.numbers.shrink_to_fit();
    }

    // Time samples ("{ 0: (1, 2, 3), 10: ... }") keep their samples; a dictionary of typed
    // entries ("{ string a = "b" }") is read and dropped.
    void parseDictionary(TextValue& value, int depth)
    {
        // parseValue enters with depth + 1 and the entries add one more, so each dictionary inside
        // another uses up two levels.
        if (depth > maxNesting)
            fail("values are nested too deeply");
        expect('{');
        while (!accept('}')) {
            skipSpace();
            char c = peek();
            if (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
                double time = parseNumber();
                expect(':');
                value.sampleTimes.push_back(time);
                value.sampleValues.push_back(parseValue(depth + 1));
            } else if (c == '"' || c == '\'') {
                parseString();
                expect(':');
                parseValue(depth + 1);
            } else {
                parseName(); // the entry's type
                // The type may be an array type such as "string[]". expect returns nothing, so the
                // comma operator supplies the value that && needs.
                accept('[') && (expect(']'), true);
                skipSpace();
                if (peek() == '"' || peek() == '\'')
                    parseString();
                else
                    parseName();
                expect('=');
                parseValue(depth + 1);
            }
            // Separators are optional between entries, since a line break alone may divide them.
            accept(',');
            accept(';');
        }
    }

    // Reads the parenthesised block after a layer header, prim, property or variant. Entries keep
    // their order and duplicates stay, so a caller that assigns while looping ends with the last
    // one.
    std::vector<std::pair<std::string, TextValue>> parseMetadata(int depth)
    {
        std::vector<std::pair<std::string, TextValue>> entries;
        expect('(');
        while (!accept(')')) {
            skipSpace();
            if (peek() == '"' || peek() == '\'') {
                TextValue comment;
                comment.kind = TextValue::Kind::string;
                comment.text = parseString();
                entries.emplace_back("comment", std::move(comment));
            } else {
                std::string name = parseName();
                // The list operation is dropped and the next word is the key: "prepend references"
                // is stored as "references".
                if (name == "prepend" || name == "append" || name == "delete" || name == "add" || name == "reorder")
                    name = parseName();
                expect('=');
                entries.emplace_back(name, parseValue(depth + 1));
            }
            accept(';');
        }
        return entries;
    }

    static bool isSpecifier(const std::string& word) { return word == "def" || word == "over" || word == "class"; }

    void parsePrimOrSkip(UsdPrim& parent, int depth)
    {
        std::string word = peekName();
        if (!isSpecifier(word))
            fail("expected \"def\", \"over\" or \"class\"");
        parsePrim(parent, depth + 1);
    }

    void parsePrim(UsdPrim& parent, int depth)
    {
        if (depth > maxNesting)
            fail("prims are nested too deeply");
        std::string specifier = parseName();
        std::string typeName;
        skipSpace();
        // The type is optional: `def "Car"` leaves it empty.
        if (peek() != '"' && peek() != '\'')
            typeName = parseName();
        std::string name = parseString();
        // Slashes and dots separate the parts of a path, so a name containing them would make
        // `path` ambiguous.
        if (name.empty() || name.find('/') != std::string::npos || name.find('.') != std::string::npos)
            fail("a prim has an invalid name");
        auto prim = std::make_unique<UsdPrim>();
        prim->name = name;
        // The root's "/" is left out to avoid a double slash: "Car" under the root becomes "/Car",
        // and "Body" under that "/Car/Body". The path is set before the body is read because the
        // children build theirs from it.
        prim->path = (parent.path == "/" ? std::string() : parent.path) + "/" + name;
        prim->typeName = typeName;
        skipSpace();
        if (peek() == '(') {
            for (auto& [key, value] : parseMetadata(depth)) {
                if (key == "active" && value.kind == TextValue::Kind::identifier)
                    prim->active = value.text != "false";
            }
        }
        // A class is a template for other prims, never drawn itself.
        bool keep = specifier != "class";
        // The body is read for a class too, since that is what moves the position past its closing
        // brace.
        parsePrimBody(*prim, depth);
        if (keep)
            parent.addChild(std::move(prim));
    }

    void parsePrimBody(UsdPrim& prim, int depth)
    {
        expect('{');
        while (!accept('}')) {
            // A file cut off in the middle ends here; accept has already skipped the trailing
            // space, so atEnd() is exact.
            if (atEnd())
                fail("a prim is not closed");
            // The whole word is compared, so a property type that merely begins with "def" is not
            // taken for a prim.
            std::string word = peekName();
            if (isSpecifier(word)) {
                parsePrim(prim, depth + 1);
            } else if (word == "variantSet") {
                parseVariantSet(depth + 1);
            } else if (word == "reorder") {
                // Takes the word "reorder" itself and then what it orders; the new order is read
                // and dropped, and the children stay as they stand in the file.
                parseName();
                parseName();
                expect('=');
                parseValue(depth + 1);
            } else {
                parseProperty(prim, depth);
            }
        }
    }

    // Variants are not chosen here: their contents are read past, so that the default
    // geometry outside them is what gets drawn.
    void parseVariantSet(int depth)
    {
        if (depth > maxNesting)
            fail("prims are nested too deeply");
        parseName();
        parseString();
        expect('=');
        expect('{');
        while (!accept('}')) {
            parseString();
            skipSpace();
            if (peek() == '(')
                parseMetadata(depth);
            // A variant's body has the grammar of a prim's, so it is read into a throwaway prim by
            // the same method. It is still checked: a fault inside a variant refuses the file.
            UsdPrim scratch;
            scratch.path = "/";
            parsePrimBody(scratch, depth + 1);
        }
    }

    // Reads one statement, such as `uniform token[] xformOpOrder = [...]`: qualifiers, type, name
    // with suffix, then an optional value and optional metadata. A declaration without '=' still
    // enters the property with its type.
    void parseProperty(UsdPrim& prim, int depth)
    {
        std::string word = parseName();
        while (word == "custom" || word == "uniform" || word == "varying" || word == "config" || word == "prepend"
            || word == "append" || word == "delete" || word == "add")
            word = parseName();
        bool relationship = word == "rel";
        std::string typeName = relationship ? "rel" : word;
        if (!relationship && accept('[')) {
            expect(']');
            typeName += "[]";
        }
        std::string name = parseName();
        std::string suffix;
        // "inputs:file.connect" becomes the name "inputs:file" and the suffix ".connect", so the
        // connection is stored under the same name as the plain value.
        for (const char* known : { ".connect", ".timeSamples", ".default" }) {
            std::string_view k(known);
            if (name.size() > k.size() && name.compare(name.size() - k.size(), k.size(), k) == 0) {
                suffix = std::string(k);
                name.resize(name.size() - k.size());
            }
        }
        if (name.empty())
            fail("a property has no name");
        UsdProperty& property = prim.propertyForWriting(name);
        property.typeName = typeName;
        if (accept('=')) {
            TextValue value = parseValue(depth + 1);
            if (relationship || suffix == ".connect") {
                // Paths are added to `targets`, not put in place of those already there, and the
                // property's value is left alone.
                collectPaths(value, property.targets);
            } else if (suffix == ".timeSamples") {
                // Samples fill only a property without a value, while the branch below assigns
                // regardless, so a plain value wins whether it stands before or after the samples.
                if (!property.hasValue && !value.sampleValues.empty()) {
                    // Looks for the smallest time because samples may stand in any order: for the
                    // times 10, 0, 5 it picks index 1. Of two equal times the first is kept.
                    size_t first = 0;
                    for (size_t i = 1; i < value.sampleTimes.size(); ++i) {
                        if (value.sampleTimes[i] < value.sampleTimes[first])
                            first = i;
                    }
                    property.value = toUsdValue(value.sampleValues[first]);
                    property.hasValue = property.value.kind != UsdValue::Kind::none;
                }
            } else {
                property.value = toUsdValue(value);
                property.hasValue = property.value.kind != UsdValue::Kind::none;
            }
        }
        skipSpace();
        if (peek() == '(') {
            for (auto& [key, value] : parseMetadata(depth)) {
                if (key == "interpolation" && value.kind == TextValue::Kind::string)
                    property.interpolation = value.text;
            }
        }
    }

    // Handles a single path as well as a list of them. Other kinds, such as None, add nothing.
    void collectPaths(const TextValue& value, std::vector<std::string>& paths)
    {
        if (value.kind == TextValue::Kind::path)
            paths.push_back(value.text);
        for (const TextValue& item : value.items)
            collectPaths(item, paths);
    }

    // Takes the flat numbers of `value` over rather than copying them.
    UsdValue toUsdValue(TextValue& value)
    {
        // The kind stays unset for values the layer does not keep, such as None or a dictionary;
        // parseProperty derives `hasValue` from it.
        UsdValue out;
        switch (value.kind) {
        case TextValue::Kind::number:
            out.kind = UsdValue::Kind::number;
            out.numbers.push_back(value.number);
            return out;
        case TextValue::Kind::string:
        case TextValue::Kind::asset:
        case TextValue::Kind::path:
            out.kind = UsdValue::Kind::text;
            out.texts.push_back(value.text);
            return out;
        case TextValue::Kind::identifier:
            // Truth values are stored as the numbers 1 and 0.
            if (value.text == "true" || value.text == "false") {
                out.kind = UsdValue::Kind::number;
                out.numbers.push_back(value.text == "true" ? 1 : 0);
            }
            return out; // None: a blocked value
        case TextValue::Kind::tuple:
            out.kind = UsdValue::Kind::number;
            flattenTuple(value, out.numbers, 0);
            out.tupleSize = int(out.numbers.size());
            return out;
        case TextValue::Kind::list:
            out.isArray = true;
            if (value.isFlat()) {
                // Each element's tuple is flattened on its own, as below.
                if (value.nesting - 1 > 3)
                    fail("a tuple is nested too deeply");
                out.kind = UsdValue::Kind::number;
                out.tupleSize = value.elementSize;
                out.numbers = std::move(value.numbers);
                return out;
            }
            // An empty list has no first element to tell numbers from texts, so it returns before
            // a kind is chosen.
            if (value.items.empty())
                return out;
            if (value.items.front().kind == TextValue::Kind::number
                || value.items.front().kind == TextValue::Kind::tuple)
                out.kind = UsdValue::Kind::number;
            else
                out.kind = UsdValue::Kind::text;
            // Reached when addItem had to give up the flat form or the elements are not numbers.
            // The first element sets the kind, and the others have to agree with it.
            for (const TextValue& item : value.items) {
                if (out.kind == UsdValue::Kind::number) {
                    size_t before = out.numbers.size();
                    if (item.kind == TextValue::Kind::number)
                        out.numbers.push_back(item.number);
                    else if (item.kind == TextValue::Kind::tuple)
                        flattenTuple(item, out.numbers, 0);
                    else
                        fail("an array mixes numbers and texts");
                    int size = int(out.numbers.size() - before);
                    // The first element sets the size for the whole array, because a reader can
                    // find element i at i * tupleSize only if all are equal: "[(1, 2), (3, 4, 5)]"
                    // is refused.
                    if (&item == &value.items.front())
                        out.tupleSize = size;
                    else if (size != out.tupleSize)
                        fail("the elements of an array differ in size");
                } else {
                    if (item.kind != TextValue::Kind::string && item.kind != TextValue::Kind::asset
                        && item.kind != TextValue::Kind::path)
                        fail("an array mixes numbers and texts");
                    out.texts.push_back(item.text);
                }
            }
            return out;
        case TextValue::Kind::none:
        case TextValue::Kind::dictionary:
            return out;
        }
        return out;
    }

    // A matrix is a tuple of row tuples: its numbers are kept row by row.
    void flattenTuple(const TextValue& tuple, std::vector<double>& numbers, int depth)
    {
        // `depth` starts at 0, so tuples may be nested three deep.
        if (depth > 2)
            fail("a tuple is nested too deeply");
        if (tuple.items.empty()) {
            // A flat tuple hides its inner levels in `nesting`, so they are added to the levels
            // already entered; both checks thus allow the same three. "()" has nesting 0 and adds
            // no numbers.
            if (depth + tuple.nesting > 3)
                fail("a tuple is nested too deeply");
            numbers.insert(numbers.end(), tuple.numbers.begin(), tuple.numbers.end());
            return;
        }
        for (const TextValue& item : tuple.items) {
            if (item.kind == TextValue::Kind::number)
                numbers.push_back(item.number);
            else if (item.kind == TextValue::Kind::tuple)
                flattenTuple(item, numbers, depth + 1);
            else
                fail("a tuple holds something other than numbers");
        }
    }

    // Only a view: the caller's text has to outlive the parser. The layer does not depend on it,
    // since names and strings are copied out.
    std::string_view m_text;
    // Never goes past m_text.size(), which the calls of substr rely on: they throw for a start
    // beyond the end.
    size_t m_pos = 0;
};

} // namespace

// Each call has its own Parser, so calls share no state. Throws UsdReadError with the line when
// the text cannot be read.
UsdLayer UsdaParser::parse(std::string_view text)
{
    return Parser(text).parseLayer();
}

} // namespace wl::usd
