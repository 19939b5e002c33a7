#pragma once

#include <QByteArray>

#include <lz4.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wl::test {

// Builds binary model layers (crate version 0.8.0) field by field from the format's layout:
// the 88-byte header ("PXR-USDC", version, offset of the table of contents), value data,
// the six sections, the table of contents. Integer lists use the crate's integer coding in
// its plainest form (common delta 0, every value as a 32-bit delta), LZ4-compressed as one
// block behind a chunk count of 0.
struct UsdcCrateBuilder {
    struct Field {
        std::string name;
        std::uint64_t rep;
    };
    struct Spec {
        std::uint32_t path;
        std::vector<Field> fields;
        std::uint32_t type; // 1 attribute, 6 prim, 7 the layer
    };
    struct PathEntry {
        std::uint32_t pathIndex;
        std::int32_t elementToken; // negative for a property
        std::int32_t jump; // -1 child only, -2 leaf, 0 sibling next, n > 0 child next and sibling at +n
    };

    std::vector<std::string> tokens;
    QByteArray values; // value data, placed right after the header
    std::vector<PathEntry> paths;
    std::uint64_t pathCount = 0;
    std::vector<Spec> specs;
    std::uint64_t extraEmptyTokens = 0; // written after the tokens (an honest file has none)
    std::map<std::string, QByteArray> replacedSections; // written instead of what the fields give

    std::uint32_t token(const std::string& text)
    {
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i] == text)
                return std::uint32_t(i);
        }
        tokens.push_back(text);
        return std::uint32_t(tokens.size() - 1);
    }

    static void put(QByteArray& out, std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    }

    static std::uint64_t inlined(int type, std::uint32_t payload)
    {
        return std::uint64_t(type) << 48 | std::uint64_t(1) << 62 | payload;
    }

    // An array in the value data: a 64-bit count, then the elements as given.
    std::uint64_t array(int type, std::uint64_t count, const QByteArray& elements)
    {
        const std::uint64_t offset = 88 + std::uint64_t(values.size());
        put(values, count, 8);
        values.append(elements);
        return std::uint64_t(type) << 48 | std::uint64_t(1) << 63 | offset;
    }

    static QByteArray floats(const std::vector<float>& numbers)
    {
        return QByteArray(reinterpret_cast<const char*>(numbers.data()), qsizetype(numbers.size() * 4));
    }

    static QByteArray ints(const std::vector<std::int32_t>& numbers)
    {
        return QByteArray(reinterpret_cast<const char*>(numbers.data()), qsizetype(numbers.size() * 4));
    }

    static QByteArray compressed(const QByteArray& raw)
    {
        QByteArray out(LZ4_compressBound(int(raw.size())) + 1, '\0');
        const int size = LZ4_compress_default(raw.constData(), out.data() + 1, int(raw.size()), int(out.size() - 1));
        out.resize(size + 1);
        return out;
    }

    static QByteArray compressedInts(const std::vector<std::int32_t>& numbers)
    {
        QByteArray encoded;
        put(encoded, 0, 4); // the common delta
        for (size_t i = 0; i < (numbers.size() * 2 + 7) / 8; ++i)
            encoded.append(char(0xFF)); // code 3 for every value: a 32-bit delta follows
        std::int32_t previous = 0;
        for (std::int32_t value : numbers) {
            put(encoded, std::uint32_t(value - previous), 4);
            previous = value;
        }
        QByteArray block = compressed(encoded);
        QByteArray out;
        put(out, std::uint64_t(block.size()), 8);
        return out + block;
    }

    // `count` integers coded as zeros in the fewest bytes: a common delta of 0 and a code of 0
    // for every value, which LZ4 packs into about a 250th of the codes.
    static QByteArray zeroInts(std::uint64_t count)
    {
        QByteArray encoded(qsizetype(4 + (count * 2 + 7) / 8), '\0');
        QByteArray block = compressed(encoded);
        QByteArray out;
        put(out, std::uint64_t(block.size()), 8);
        return out + block;
    }

    QByteArray build()
    {
        // Field names first, so that every token exists before the token section is written.
        std::vector<std::int32_t> fieldTokens;
        std::vector<std::uint64_t> fieldReps;
        std::vector<std::int32_t> fieldSets;
        std::vector<std::int32_t> specPaths, specSets, specTypes;
        for (const Spec& entry : specs) {
            specPaths.push_back(std::int32_t(entry.path));
            specSets.push_back(std::int32_t(fieldSets.size()));
            specTypes.push_back(std::int32_t(entry.type));
            for (const Field& field : entry.fields) {
                fieldSets.push_back(std::int32_t(fieldTokens.size()));
                fieldTokens.push_back(std::int32_t(token(field.name)));
                fieldReps.push_back(field.rep);
            }
            fieldSets.push_back(-1);
        }
        QByteArray out("PXR-USDC", 8);
        out.append(char(0)).append(char(8)).append(char(0));
        out.append(QByteArray(5, '\0'));
        put(out, 0, 8); // the table of contents' offset, set below
        out.append(QByteArray(88 - out.size(), '\0'));
        out.append(values);

        struct Section {
            const char* name;
            QByteArray data;
        };
        std::vector<Section> sections;
        QByteArray tokenText;
        for (const std::string& text : tokens)
            tokenText.append(text.c_str(), qsizetype(text.size() + 1));
        tokenText.append(QByteArray(qsizetype(extraEmptyTokens), '\0'));
        QByteArray tokenSection;
        const QByteArray tokenBlock = compressed(tokenText);
        put(tokenSection, tokens.size() + extraEmptyTokens, 8);
        put(tokenSection, std::uint64_t(tokenText.size()), 8);
        put(tokenSection, std::uint64_t(tokenBlock.size()), 8);
        sections.push_back({ "TOKENS", tokenSection + tokenBlock });
        QByteArray strings;
        put(strings, 0, 8);
        sections.push_back({ "STRINGS", strings });
        QByteArray fields;
        put(fields, fieldTokens.size(), 8);
        fields += compressedInts(fieldTokens);
        QByteArray reps(reinterpret_cast<const char*>(fieldReps.data()), qsizetype(fieldReps.size() * 8));
        const QByteArray repBlock = compressed(reps);
        put(fields, std::uint64_t(repBlock.size()), 8);
        sections.push_back({ "FIELDS", fields + repBlock });
        QByteArray sets;
        put(sets, fieldSets.size(), 8);
        sections.push_back({ "FIELDSETS", sets + compressedInts(fieldSets) });
        QByteArray pathSection;
        put(pathSection, pathCount, 8);
        put(pathSection, paths.size(), 8);
        std::vector<std::int32_t> indexes, elements, jumps;
        for (const PathEntry& entry : paths) {
            indexes.push_back(std::int32_t(entry.pathIndex));
            elements.push_back(entry.elementToken);
            jumps.push_back(entry.jump);
        }
        pathSection += compressedInts(indexes) + compressedInts(elements) + compressedInts(jumps);
        sections.push_back({ "PATHS", pathSection });
        QByteArray specSection;
        put(specSection, specs.size(), 8);
        specSection += compressedInts(specPaths) + compressedInts(specSets) + compressedInts(specTypes);
        sections.push_back({ "SPECS", specSection });

        QByteArray toc;
        put(toc, sections.size(), 8);
        for (Section& section : sections) {
            if (auto replaced = replacedSections.find(section.name); replaced != replacedSections.end())
                section.data = replaced->second;
            QByteArray name(section.name);
            name.append(QByteArray(16 - name.size(), '\0'));
            toc.append(name);
            put(toc, std::uint64_t(out.size()), 8);
            put(toc, std::uint64_t(section.data.size()), 8);
            out.append(section.data);
        }
        const std::uint64_t tocOffset = std::uint64_t(out.size());
        out.append(toc);
        for (int i = 0; i < 8; ++i)
            out[16 + i] = char((tocOffset >> (8 * i)) & 0xFF);
        return out;
    }

    // One triangle mesh "/M" with points, face sizes and indices; `pointCount` is the count
    // written before the three points (3 for an honest file).
    static QByteArray triangle(std::uint64_t pointCount = 3) { return triangleCrate(pointCount).build(); }

    static UsdcCrateBuilder triangleCrate(std::uint64_t pointCount = 3)
    {
        UsdcCrateBuilder crate;
        crate.token(""); // index 0 stays unused: a property's element token is stored negated
        const std::int32_t mesh = std::int32_t(crate.token("M"));
        const std::int32_t points = std::int32_t(crate.token("points"));
        const std::int32_t counts = std::int32_t(crate.token("faceVertexCounts"));
        const std::int32_t indices = std::int32_t(crate.token("faceVertexIndices"));
        crate.pathCount = 5;
        crate.paths = { { 0, 0, -1 }, { 1, mesh, -1 }, { 2, -points, 0 }, { 3, -counts, 0 }, { 4, -indices, -2 } };
        const std::uint64_t pointsRep = crate.array(24, pointCount, floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
        const std::uint64_t countsRep = crate.array(3, 1, ints({ 3 }));
        const std::uint64_t indicesRep = crate.array(3, 3, ints({ 0, 1, 2 }));
        crate.specs = {
            { 0, {}, 7 },
            { 1, { { "typeName", inlined(11, crate.token("Mesh")) }, { "specifier", inlined(42, 0) } }, 6 },
            { 2, { { "typeName", inlined(11, crate.token("point3f[]")) }, { "default", pointsRep } }, 1 },
            { 3, { { "typeName", inlined(11, crate.token("int[]")) }, { "default", countsRep } }, 1 },
            { 4, { { "typeName", inlined(11, crate.token("int[]")) }, { "default", indicesRep } }, 1 },
        };
        return crate;
    }

    // Prims nested `depth` deep, each the only child of the one before.
    static QByteArray chain(int depth)
    {
        UsdcCrateBuilder crate;
        crate.token("");
        const std::int32_t name = std::int32_t(crate.token("P"));
        crate.pathCount = std::uint64_t(depth + 1);
        crate.paths.push_back({ 0, 0, -1 });
        for (int i = 1; i <= depth; ++i)
            crate.paths.push_back({ std::uint32_t(i), name, i == depth ? -2 : -1 });
        crate.specs = { { 0, {}, 7 } };
        return crate.build();
    }
};

} // namespace wl::test
