/*
 * Tests the USD model reader from raw bytes to finished triangles: the layer filled from text or
 * crate data, the transforms, the extracted mesh and textures, and the refusal of damaged input.
 * Test data comes from hand-written text layers packed in memory, from shared USDZ packages and
 * from crates that are assembled or patched byte by byte. Layer tests look properties up by prim
 * path, while later ones load a whole VehicleModel and compare its flat arrays. Refusals go
 * through readError, which turns a read error into its message, so an empty string there stands
 * for success.
 */
#include "platform/CancellationToken.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WarningGuard.h"
#include "tests/vehicles/SharedFixtures.h"
#include "tests/vehicles/UsdcCrateBuilder.h"
#include "tests/vehicles/UsdzPacker.h"
#include "vehicles/usd/TextureDecoder.h"
#include "vehicles/usd/UsdMeshExtractor.h"
#include "vehicles/usd/UsdModelReader.h"
#include "vehicles/usd/UsdReadError.h"
#include "vehicles/usd/UsdaParser.h"
#include "vehicles/usd/UsdzArchive.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

using namespace wl;
using namespace wl::test;
using namespace wl::usd;

namespace {

// The name of the package's PNG picture: the one a texture's file asset of that package names.
QString packagedPicture(const QByteArray& usdz)
{
    const UsdzArchive archive(usdz);
    // Entries are tried in the order the archive lists them and the first match wins. The
    // comparison is case-sensitive, and a package without such an entry gives an empty string.
    for (const UsdzArchive::Entry& entry : archive.entries()) {
        const QString name = QString::fromStdString(entry.name);
        if (name.endsWith(QLatin1String(".png")))
            return name;
    }
    return {};
}

QByteArray handFixture(const QString& name)
{
    return readFile(fixturePath(QStringLiteral("vehicles/") + name));
}

QByteArray packed(const QString& layerName, const QList<UsdzPacker::File>& extra = {})
{
    // The part before the tilde names the layer inside the package, so "box~hand.usda" is stored
    // as "box.usda". The layer goes in ahead of the extra files because the first file of a USDZ
    // package is its default layer.
    QList<UsdzPacker::File> files { { layerName.section(QLatin1Char('~'), 0, 0) + QStringLiteral(".usda"),
        handFixture(layerName) } };
    files += extra;
    return UsdzPacker::pack(files);
}

QByteArray checkerPng()
{
    // 2 × 2 texels: red, green on the top row; blue, white below.
    QImage image(2, 2, QImage::Format_RGBA8888);
    // Each channel is 0 or 255, so it becomes exactly 0 or 1 in linear light and packagedTexture
    // can compare texels without a tolerance. Red is full in two of the four texels, which gives
    // the 0.5 expected at the smaller level.
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 255, 0));
    image.setPixelColor(0, 1, QColor(0, 0, 255));
    image.setPixelColor(1, 1, QColor(255, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Throws instead of returning null, so a wrong path stops the test with the path in the message.
// The reference points into the layer, which must outlive it.
const UsdPrim& prim(const UsdLayer& layer, const char* path)
{
    const UsdPrim* found = layer.findPrim(path);
    if (!found)
        throw std::runtime_error(std::string("no prim ") + path);
    return *found;
}

// Builds on prim, so a missing prim and a missing property give different messages. As there, the
// result belongs to the layer and must not be kept longer than it.
const UsdProperty& propertyOf(const UsdLayer& layer, const char* primPath, const char* name)
{
    const UsdProperty* found = prim(layer, primPath).property(name);
    if (!found)
        throw std::runtime_error(std::string("no property ") + name);
    return *found;
}

std::vector<double> firstNumbers(const UsdProperty& property, size_t count)
{
    // The count is capped at what the property holds. A value that is too short therefore gives a
    // shorter list, which the caller's size check reports before anything is read past the end.
    std::vector<double> numbers(property.value.numbers.begin(),
        property.value.numbers.begin() + qsizetype(std::min(count, property.value.numbers.size())));
    return numbers;
}

bool near(double a, double b, double tolerance = 1e-5)
{
    // The tolerance is absolute, not relative to the size of the numbers. A NaN on either side
    // makes the comparison false, so it fails the test instead of slipping through.
    return std::fabs(a - b) <= tolerance;
}

// The corner positions of triangle t.
std::vector<float> corners(const VehicleModel& model, size_t t)
{
    // Positions are stored as three corners of three floats with no index list, so triangle 1
    // covers floats 9 to 17.
    return std::vector<float>(
        model.positions.begin() + qsizetype(t * 9), model.positions.begin() + qsizetype(t * 9 + 9));
}

VehicleModel loadPackage(const QByteArray& bytes)
{
    // The bytes need not be a package: the tests also pass bare crates and plain text layers. No
    // file name goes with them, so the format has to be told from the content.
    return UsdModelReader::loadBytes(bytes, QString());
}

QString readError(const std::function<void()>& work)
{
    // Only UsdReadError becomes a message. Any other exception leaves this function and fails the
    // test, so a refusal of the wrong type cannot pass for an expected one.
    try {
        work();
    } catch (const UsdReadError& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

} // namespace

// Lets the test tables hold lists of numbers in their columns. The macro has to stand outside the
// unnamed namespace, and before the class that uses the type.
Q_DECLARE_METATYPE(std::vector<double>)

class TestUsdModelReader : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so what is set up here applies to
    // every row of every test below.
    void initTestCase()
    {
        wl::test::failOnWarnings();
        prepareEnvironment();
    }

    // ---- the layer as each reader fills it

    void layerProperties_data()
    {
        // The element count is in whole elements, not numbers: eight points are 24 numbers but
        // count as 8. The first values may be just the start of the data. The last column is
        // compared with the first text of a text value and with the interpolation of any other
        // value; when empty it is not checked.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("primPath");
        QTest::addColumn<QString>("propertyName");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<int>("elementCount");
        QTest::addColumn<std::vector<double>>("firstValues");
        QTest::addColumn<QString>("interpolationOrText");

        const QByteArray box = packed(QStringLiteral("box~hand.usda"));
        QTest::newRow("box points") << box << "/Vehicle/Box"
                                    << "points"
                                    << "point3f[]" << 8 << std::vector<double> { -0.5, -0.5, 0.5, 0.5, -0.5, 0.5 }
                                    << "";
        // Six faces of four corners give the 24 indices.
        QTest::newRow("box indices") << box << "/Vehicle/Box"
                                     << "faceVertexIndices"
                                     << "int[]" << 24 << std::vector<double> { 0, 1, 2, 3, 5, 4 } << "";
        QTest::newRow("box normals") << box << "/Vehicle/Box"
                                     << "normals"
                                     << "normal3f[]" << 24 << std::vector<double> { 0, 0, 1 } << "faceVarying";
        // Four texture coordinates serve 24 face corners: the next row holds the indices that pick
        // one of them for each corner. The property itself keeps the four values and is not
        // expanded.
        QTest::newRow("box st") << box << "/Vehicle/Box"
                                << "primvars:st"
                                << "texCoord2f[]" << 4 << std::vector<double> { 0, 0, 1, 0 } << "faceVarying";
        QTest::newRow("box st indices") << box << "/Vehicle/Box"
                                        << "primvars:st:indices"
                                        << "int[]" << 24 << std::vector<double> { 0, 1, 2, 3 } << "";
        QTest::newRow("box translate") << box << "/Vehicle"
                                       << "xformOp:translate"
                                       << "double3" << 1 << std::vector<double> { 0, 0.25, 0 } << "";
        // Texts carry no numbers, so the number list is empty and the last column holds the first
        // of the two operation names.
        QTest::newRow("box op order") << box << "/Vehicle"
                                      << "xformOpOrder"
                                      << "token[]" << 2 << std::vector<double> {} << "xformOp:translate";
        QTest::newRow("box colour") << box << "/Vehicle/Materials/Red/Surface"
                                    << "inputs:diffuseColor"
                                    << "color3f" << 1 << std::vector<double> { 1, 0, 0 } << "";
        const QByteArray wedge = packed(QStringLiteral("wedge~hand.usda"));
        QTest::newRow("wedge counts") << wedge << "/Wedge/Body"
                                      << "faceVertexCounts"
                                      << "int[]" << 5 << std::vector<double> { 3, 3, 4, 4, 4 } << "";
        // A subset lists faces, not points. Face 4 is the last of the five counted in the row
        // above, and wedgeSubsetAndComputedNormals expects its two triangles to get the subset's
        // material.
        QTest::newRow("wedge subset") << wedge << "/Wedge/Body/Slope"
                                      << "indices"
                                      << "int[]" << 1 << std::vector<double> { 4 } << "";
        QTest::newRow("wedge subset family") << wedge << "/Wedge/Body/Slope"
                                             << "familyName"
                                             << "token" << 1 << std::vector<double> {} << "materialBind";

        // From here on the same checks run on binary crate layers. The expected numbers are
        // rounded decimals, which is why layerProperties compares them with a tolerance.
        const QByteArray boxAnimated = readFile(sharedFixture(QStringLiteral("BoxAnimated.usdz")));
        QTest::newRow("crate points") << boxAnimated << "/BoxAnimated/Geom/node_3"
                                      << "points"
                                      << "point3f[]" << 224 << std::vector<double> { -0.346, -0.497, 0.349 } << "";
        // 192 faces of three corners need 576 indices, in agreement with the face counts checked
        // in the next row.
        QTest::newRow("crate compressed indices") << boxAnimated << "/BoxAnimated/Geom/node_3"
                                                  << "faceVertexIndices"
                                                  << "int[]" << 576 << std::vector<double> { 0, 1, 2, 1, 2, 3 } << "";
        QTest::newRow("crate counts") << boxAnimated << "/BoxAnimated/Geom/node_3"
                                      << "faceVertexCounts"
                                      << "int[]" << 192 << std::vector<double> { 3, 3, 3 } << "";
        QTest::newRow("crate normals") << boxAnimated << "/BoxAnimated/Geom/node_3"
                                       << "primvars:normals"
                                       << "normal3f[]" << 224 << std::vector<double> { 0, -0.6786, -0.734508 }
                                       << "vertex";
        // The orientation is animated; the reader keeps one sample as the plain value. A
        // quaternion is one element of four numbers with the real part first, so this is -1
        // followed by a zero vector.
        QTest::newRow("crate first time sample") << boxAnimated << "/BoxAnimated/Geom/node_0"
                                                 << "xformOp:orient"
                                                 << "quatf" << 1 << std::vector<double> { -1, 0, 0, 0 } << "";
        QTest::newRow("crate colour") << boxAnimated << "/BoxAnimated/Materials/outer/surfaceShader"
                                      << "inputs:diffuseColor"
                                      << "color3f" << 1 << std::vector<double> { 0.301604, 0.533542, 0.8 } << "";
        QTest::newRow("crate token") << boxAnimated << "/BoxAnimated/Materials/inner/surfaceShader"
                                     << "info:id"
                                     << "token" << 1 << std::vector<double> {} << "UsdPreviewSurface";
        const QByteArray roughness = readFile(sharedFixture(QStringLiteral("RoughnessTest.usdz")));
        QTest::newRow("crate rotateZ") << roughness << "/Roughness"
                                       << "xformOp:rotateZ"
                                       << "float" << 1 << std::vector<double> { 90 } << "";
        QTest::newRow("crate face-varying uv")
            << roughness << "/Roughness/Const/Const000/Mesh_001"
            << "primvars:UVW"
            << "texCoord2f[]" << 112 << std::vector<double> { 0.939937, 0.683458 } << "faceVarying";
        // The expected asset path is looked up in the package itself, so the value read from the
        // layer must be the exact name of an entry in the archive.
        QTest::newRow("crate asset") << roughness << "/Roughness/Materials/Const000/Image_Texture"
                                     << "inputs:file"
                                     << "asset" << 1 << std::vector<double> {} << packagedPicture(roughness);
        // A matrix is one element of sixteen numbers. Only its first row is compared here.
        QTest::newRow("crate matrix") << roughness << "/Roughness/Const/Const000"
                                      << "xformOp:transform"
                                      << "matrix4d" << 1 << std::vector<double> { 0.00998827, 0.000484121, 0, 0 } << "";
    }

    void layerProperties()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, primPath);
        QFETCH(QString, propertyName);
        QFETCH(QString, typeName);
        QFETCH(int, elementCount);
        QFETCH(std::vector<double>, firstValues);
        QFETCH(QString, interpolationOrText);
        // The layer is read without extracting triangles, so a failure here lies in the reading
        // and not in the mesh code. It must stay alive while the property found in it is used.
        const UsdLayer layer = UsdModelReader::readLayer(bytes);
        const UsdProperty& found
            = propertyOf(layer, primPath.toStdString().c_str(), propertyName.toStdString().c_str());
        QCOMPARE(QString::fromStdString(found.typeName), typeName);
        QVERIFY(found.hasValue);
        QCOMPARE(int(found.value.elementCount()), elementCount);
        const std::vector<double> actual = firstNumbers(found, firstValues.size());
        // Comparing the sizes first keeps the loop below within both lists.
        QCOMPARE(actual.size(), firstValues.size());
        for (size_t i = 0; i < actual.size(); ++i)
            QVERIFY2(near(actual[i], firstValues[i]), qPrintable(QString::number(actual[i])));
        // A text value is compared by its first text and a numeric one by its interpolation, so
        // one column serves both kinds of row.
        if (!interpolationOrText.isEmpty()) {
            const QString text = found.value.isText() ? QString::fromStdString(found.value.firstText())
                                                      : QString::fromStdString(found.interpolation);
            QCOMPARE(text, interpolationOrText);
        }
    }

    void layerStructure_data()
    {
        // In each row the binding is looked up on the prim that carries it, which for the wedge is
        // the face subset and not the mesh.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<char>("upAxis");
        QTest::addColumn<QString>("bindingPrim");
        QTest::addColumn<QString>("bindingTarget");

        QTest::newRow("box") << packed(QStringLiteral("box~hand.usda")) << 'Y' << "/Vehicle/Box"
                             << "/Vehicle/Materials/Red";
        QTest::newRow("wedge subset") << packed(QStringLiteral("wedge~hand.usda")) << 'Z' << "/Wedge/Body/Slope"
                                      << "/Wedge/Looks/Green";
        QTest::newRow("crate") << readFile(sharedFixture(QStringLiteral("BoxAnimated.usdz"))) << 'Y'
                               << "/BoxAnimated/Geom/node_3"
                               << "/BoxAnimated/Materials/outer";
        QTest::newRow("crate z-up") << readFile(sharedFixture(QStringLiteral("RoughnessTest.usdz"))) << 'Z'
                                    << "/Roughness/Const/Const000/Mesh_001"
                                    << "/Roughness/Materials/Const000";
    }

    void layerStructure()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(char, upAxis);
        QFETCH(QString, bindingPrim);
        QFETCH(QString, bindingTarget);
        const UsdLayer layer = UsdModelReader::readLayer(bytes);
        QCOMPARE(layer.upAxis, upAxis);
        const UsdProperty& binding = propertyOf(layer, bindingPrim.toStdString().c_str(), "material:binding");
        // A binding is a relationship: it has the type name "rel" and keeps its path among the
        // targets, not in the value. Exactly one target is expected.
        QCOMPARE(binding.typeName, std::string("rel"));
        QCOMPARE(binding.targets.size(), size_t(1));
        QCOMPARE(QString::fromStdString(binding.targets.front()), bindingTarget);
    }

    void textLayerForms()
    {
        // The literal starts with the header right after its opening bracket, so the text begins
        // with "#usda" and not with a line break. The layer mixes forms the reader keeps, such as
        // time samples and connections, with forms it has to step over, such as references, custom
        // data and variants.
        const UsdLayer layer = UsdaParser::parse(R"(#usda 1.0
(
    doc = """Several lines
of documentation"""
    upAxis = "Z"
)
class "Template" { double size = 3 }
def "A" ( active = false ) { }
over "B" (
    prepend references = @other.usda@
    customData = { string note = "x" }
)
{
    custom uniform token[] names = ["a", 'b']
    double3 xformOp:translate.timeSamples = { 10: (3, 3, 3), 2: (1, 2, 3) }
    float f = -1.5e2
    matrix4d xformOp:transform = ( (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (4, 5, 6, 1) )
    color3f inputs:c.connect = [</B/S.outputs:rgb>]
    variantSet "look" = { "red" { def Mesh "Hidden" { } } }
    def Mesh "C" { }
}
)");
        QCOMPARE(layer.upAxis, 'Z');
        // A class is a template and not part of the scene, so its path finds nothing. The inactive
        // prim below is different: it stays in the layer with its flag cleared.
        QVERIFY(!layer.findPrim("/Template"));
        QVERIFY(!prim(layer, "/A").active);
        QVERIFY(layer.findPrim("/B/C"));
        // The prim inside the variant does not become a child of B. C, which is written after the
        // variant block, is still found, so the parser must skip the block to its matching brace.
        QVERIFY(!layer.findPrim("/B/Hidden"));
        // Single and double quotes mark the same kind of string, and the words "custom" and
        // "uniform" do not become part of the name or type.
        QCOMPARE(propertyOf(layer, "/B", "names").value.texts, (std::vector<std::string> { "a", "b" }));
        // The earliest sample, whatever the order they are written in.
        QCOMPARE(propertyOf(layer, "/B", "xformOp:translate").value.numbers, (std::vector<double> { 1, 2, 3 }));
        QCOMPARE(propertyOf(layer, "/B", "f").value.numbers, (std::vector<double> { -150 }));
        QCOMPARE(propertyOf(layer, "/B", "xformOp:transform").value.numbers.size(), size_t(16));
        // Matrices are flattened row by row and USD keeps the translation in the fourth row, so
        // its x, here 4, is number 12.
        QCOMPARE(propertyOf(layer, "/B", "xformOp:transform").value.numbers[12], 4.0);
        // A connection is stored under the attribute's own name, without ".connect", and its path
        // without the angle brackets.
        QCOMPARE(propertyOf(layer, "/B", "inputs:c").targets, (std::vector<std::string> { "/B/S.outputs:rgb" }));
    }

    // Arrays and tuples of numbers are kept flat while their elements agree; anything else
    // is read element by element with the same results and errors.
    void textArrays_data()
    {
        // The tuple size is how many numbers make one element: 1 for plain numbers, 3 for points.
        // Rows with an error leave numbers empty and size 0, and textArrays does not look at them.
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<std::vector<double>>("numbers");
        QTest::addColumn<int>("tupleSize");
        QTest::addColumn<QString>("error");

        QTest::newRow("numbers") << QByteArray("int[] a = [1, -2, 3e1]") << std::vector<double> { 1, -2, 30 } << 1
                                 << QString();
        // The comma after the last point is deliberate: a trailing comma is accepted and adds no
        // element.
        QTest::newRow("points") << QByteArray("point3f[] a = [(0, 1, 2), (3, 4, 5),]")
                                << std::vector<double> { 0, 1, 2, 3, 4, 5 } << 3 << QString();
        // The nested rows of a matrix are flattened, so each 2 × 2 matrix is one element of four
        // numbers.
        QTest::newRow("matrices") << QByteArray("matrix2d[] a = [((1, 0), (0, 1)), ((2, 0), (0, 2))]")
                                  << std::vector<double> { 1, 0, 0, 1, 2, 0, 0, 2 } << 4 << QString();
        QTest::newRow("tuple of mixed depth") << QByteArray("double3 a = (1, (2, 3))")
                                              << std::vector<double> { 1, 2, 3 } << 3 << QString();
        // Elements agree when they hold equally many numbers, however deeply these are bracketed:
        // (1, 2) and ((3, 4)) are both of size 2.
        QTest::newRow("elements of mixed depth") << QByteArray("float2[] a = [(1, 2), ((3, 4))]")
                                                 << std::vector<double> { 1, 2, 3, 4 } << 2 << QString();
        QTest::newRow("three levels") << QByteArray("float[] a = [(((1)))]") << std::vector<double> { 1 } << 1
                                      << QString();
        // Together with the row above this pins the limit: three levels of brackets inside an
        // array are read, a fourth is refused.
        QTest::newRow("four levels") << QByteArray("float[] a = [((((1))))]") << std::vector<double> {} << 0
                                     << "The model file cannot be read: a tuple is nested too deeply (line 3).";
        QTest::newRow("sizes differ") << QByteArray("float2[] a = [(1, 2), (3)]") << std::vector<double> {} << 0
                                      << "The model file cannot be read: the elements of an array differ in size "
                                         "(line 3).";
        // A bare number counts as an element of size 1, so it disagrees with the pair that follows
        // it.
        QTest::newRow("number then tuple") << QByteArray("float[] a = [1, (2, 3)]") << std::vector<double> {} << 0
                                           << "The model file cannot be read: the elements of an array differ in "
                                              "size (line 3).";
        QTest::newRow("numbers and texts") << QByteArray("float[] a = [1, 2, \"x\"]") << std::vector<double> {}
                                           << 0
                                           << "The model file cannot be read: an array mixes numbers and texts "
                                              "(line 3).";
        QTest::newRow("tuple holding a text") << QByteArray("float3 a = (1, \"x\", 2)") << std::vector<double> {}
                                              << 0
                                              << "The model file cannot be read: a tuple holds something other than "
                                                 "numbers (line 3).";
    }

    void textArrays()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(std::vector<double>, numbers);
        QFETCH(int, tupleSize);
        QFETCH(QString, error);
        const std::string text = "#usda 1.0\ndef \"P\" {\n    " + declaration.toStdString() + "\n}\n";
        // For a row without an error the expected text is empty, and this line then checks that
        // parsing succeeds. The text is parsed a second time below to get at the layer.
        QCOMPARE(readError([&] { UsdaParser::parse(text); }), error);
        if (!error.isEmpty())
            return;
        const UsdLayer layer = UsdaParser::parse(text);
        const UsdProperty& a = propertyOf(layer, "/P", "a");
        QCOMPARE(a.value.numbers, numbers);
        QCOMPARE(a.value.tupleSize, tupleSize);
    }

    // Properties and children are found by name however many a prim has; a property named
    // again is the same property, in its first place.
    void manyPropertiesAndChildren()
    {
        std::string text = "#usda 1.0\ndef \"P\" {\n";
        // With 20000 names, a reader that scanned the whole list for each new one would make about
        // 200 million comparisons.
        const int count = 20000;
        for (int i = 0; i < count; ++i)
            text += "    float p" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        // The second p7 replaces the value of the first: the count stays at 20000, index 7 is
        // still p7, and its number is now -7.
        text += "    float p7 = -7\n";
        for (int i = 0; i < count; ++i)
            text += "    def \"C" + std::to_string(i) + "\" { }\n";
        // Prims are not merged the way properties are. The second C5 is kept as child number
        // 20001, and a search by path still gives the first one, at index 5.
        text += "    def \"C5\" { float second = 1 }\n}\n";
        const UsdLayer layer = UsdaParser::parse(text);
        const UsdPrim& p = prim(layer, "/P");
        QCOMPARE(p.properties.size(), size_t(count));
        QCOMPARE(p.properties[7].first, std::string("p7"));
        QCOMPARE(propertyOf(layer, "/P", "p7").value.numbers, std::vector<double> { -7 });
        QCOMPARE(propertyOf(layer, "/P", "p19999").value.numbers, std::vector<double> { 19999 });
        // The names end at p19999, so this checks the first name past the end, as the search for
        // C20000 does for the children.
        QVERIFY(!p.property("p20000"));
        QCOMPARE(p.children.size(), size_t(count + 1));
        // The first prim of a name is the one found.
        QCOMPARE(layer.findPrim("/P/C5"), p.children[5].get());
        QCOMPARE(prim(layer, "/P/C19999").path, std::string("/P/C19999"));
        QVERIFY(!layer.findPrim("/P/C20000"));
    }

    // ---- transforms

    void transforms_data()
    {
        // The operations belong to the parent prim, so each row also shows that a mesh inherits
        // the transform of the prim above it.
        QTest::addColumn<QString>("operations");
        QTest::addColumn<std::vector<double>>("expected"); // where (1, 2, 3) goes

        QTest::newRow("translate") << R"(double3 xformOp:translate = (10, 20, 30)
            uniform token[] xformOpOrder = ["xformOp:translate"])"
                                   << std::vector<double> { 11, 22, 33 };
        QTest::newRow("scale") << R"(float3 xformOp:scale = (2, 3, 4)
            uniform token[] xformOpOrder = ["xformOp:scale"])"
                               << std::vector<double> { 2, 6, 12 };
        // A quarter turn about X takes (x, y, z) to (x, -z, y), so (1, 2, 3) goes to (1, -3, 2).
        // The wrong direction would give (1, 3, -2).
        QTest::newRow("rotateX 90") << R"(float xformOp:rotateX = 90
            uniform token[] xformOpOrder = ["xformOp:rotateX"])"
                                    << std::vector<double> { 1, -3, 2 };
        QTest::newRow("rotateY 90") << R"(float xformOp:rotateY = 90
            uniform token[] xformOpOrder = ["xformOp:rotateY"])"
                                    << std::vector<double> { 3, 2, -1 };
        QTest::newRow("rotateZ 90") << R"(float xformOp:rotateZ = 90
            uniform token[] xformOpOrder = ["xformOp:rotateZ"])"
                                    << std::vector<double> { -2, 1, 3 };
        // X first: (1, 2, 3) goes to (1, -3, 2), then a quarter turn about Z takes that to (3, 1,
        // 2).
        QTest::newRow("rotateXYZ: X first") << R"(float3 xformOp:rotateXYZ = (90, 0, 90)
            uniform token[] xformOpOrder = ["xformOp:rotateXYZ"])"
                                            << std::vector<double> { 3, 1, 2 };
        // The same angles in the opposite order: Z gives (-2, 1, 3), then X gives (-2, -3, 1). The
        // two rows differ in nothing but the order, so a mix-up of the two shows.
        QTest::newRow("rotateZYX: Z first") << R"(float3 xformOp:rotateZYX = (90, 0, 90)
            uniform token[] xformOpOrder = ["xformOp:rotateZYX"])"
                                            << std::vector<double> { -2, -3, 1 };
        // The real part comes first. It is the cosine of half the angle, and 0.7071 is the cosine
        // of 45 degrees, so the result equals that of the rotateZ row.
        QTest::newRow("orient: 90 about Z") << R"(quatf xformOp:orient = (0.70710678, 0, 0, 0.70710678)
            uniform token[] xformOpOrder = ["xformOp:orient"])"
                                            << std::vector<double> { -2, 1, 3 };
        // Points are row vectors multiplied from the left. For (1, 2, 3, 1) x is 2 × -1 + 5 = 3, y
        // is 1 × 1 = 1, and z stays 3. A transposed matrix would not move the point by the 5.
        QTest::newRow("matrix")
            << R"(matrix4d xformOp:transform = ((0, 1, 0, 0), (-1, 0, 0, 0), (0, 0, 1, 0), (5, 0, 0, 1))
            uniform token[] xformOpOrder = ["xformOp:transform"])"
            << std::vector<double> { 3, 1, 3 };
        // The last operation in the list reaches the point first: scaling gives (2, 4, 6), then
        // the translation gives (3, 4, 6). The opposite order would give (4, 4, 6).
        QTest::newRow("order: translate then scale is outermost first") << R"(double3 xformOp:translate = (1, 0, 0)
            float3 xformOp:scale = (2, 2, 2)
            uniform token[] xformOpOrder = ["xformOp:translate", "xformOp:scale"])"
                                                                        << std::vector<double> { 3, 4, 6 };
        // Read from the end of the list: the inverse moves the point to (0, 2, 3), the half turn
        // gives (0, -2, 3), and the pivot moves it back to (1, -2, 3). The inverted entry has no
        // property of its own and reuses the pivot's value.
        QTest::newRow("pivot and its inverse") << R"(double3 xformOp:translate:pivot = (1, 0, 0)
            float xformOp:rotateZ = 180
            uniform token[] xformOpOrder = ["xformOp:translate:pivot", "xformOp:rotateZ", "!invert!xformOp:translate:pivot"])"
                                               << std::vector<double> { 1, -2, 3 };
        // The order list alone decides what is applied. It is empty here, so the translation has
        // no effect although it has a value.
        QTest::newRow("ops not in the order are ignored") << R"(double3 xformOp:translate = (1, 0, 0)
            uniform token[] xformOpOrder = [])" << std::vector<double> { 1, 2, 3 };
    }

    void transforms()
    {
        QFETCH(QString, operations);
        QFETCH(std::vector<double>, expected);
        // The mesh has a single triangle whose first index names the point (1, 2, 3), so the first
        // three floats of the model are that point after the transform. The other two points are
        // there to complete the triangle.
        const QString text = QStringLiteral(R"(#usda 1.0
def Xform "Parent" {
    %1
    def Mesh "M" {
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
        point3f[] points = [(1, 2, 3), (0, 0, 0), (0, 1, 0)]
    }
}
)")
                                 .arg(operations);
        const QByteArray bytes = text.toUtf8();
        const VehicleModel model = UsdModelReader::loadBytes(bytes, QString());
        QCOMPARE(model.triangleCount(), size_t(1));
        for (int axis = 0; axis < 3; ++axis)
            QVERIFY2(near(model.positions[size_t(axis)], expected[size_t(axis)]),
                qPrintable(QStringLiteral("axis %1: %2").arg(axis).arg(model.positions[size_t(axis)])));
    }

    // ---- the triangles the renderer gets

    void extraction_data()
    {
        // Centre and extents share one list: three numbers for the centre, then the full size
        // along each axis.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("triangles");
        QTest::addColumn<std::vector<double>>("centreAndExtents");
        QTest::addColumn<std::vector<double>>("materialColours"); // r, g, b per material after the fallback
        QTest::addColumn<char>("upAxis");

        // Six quads make twelve triangles. The unit box is stretched to 2 along X and lifted by
        // 0.25, which shows in the extents and in the centre.
        QTest::newRow("box") << packed(QStringLiteral("box~hand.usda")) << 12
                             << std::vector<double> { 0, 0.25, 0, 2, 1, 1 } << std::vector<double> { 1, 0, 0 } << 'Y';
        // Two triangles and three quads make 2 + 3 × 2 = 8 triangles. The mesh's own material
        // comes first and the subset's second.
        QTest::newRow("wedge") << packed(QStringLiteral("wedge~hand.usda")) << 8
                               << std::vector<double> { 0, 0, 0.5, 1, 1, 1 } << std::vector<double> { 0, 0, 1, 0, 1, 0 }
                               << 'Z';
        QTest::newRow("crate") << readFile(sharedFixture(QStringLiteral("BoxAnimated.usdz"))) << 254
                               << std::vector<double> { 0, 0, 0, 1, 1, 1 }
                               << std::vector<double> { 0.8, 0.415942, 0.795292, 0.301604, 0.533542, 0.8 } << 'Y';
        // The eighteen numbers are six materials of 0.18 in each channel, which is also the
        // default diffuse colour of UsdPreviewSurface.
        QTest::newRow("crate textured") << readFile(sharedFixture(QStringLiteral("RoughnessTest.usdz"))) << 504
                                        << std::vector<double> { -0.105694, -0.95861, 2.65847, 13.2438, 1.89333,
                                               5.22845 }
                                        << std::vector<double> { 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18,
                                               0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18, 0.18 }
                                        << 'Z';
    }

    void extraction()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, triangles);
        QFETCH(std::vector<double>, centreAndExtents);
        QFETCH(std::vector<double>, materialColours);
        QFETCH(char, upAxis);
        const VehicleModel model = loadPackage(bytes);
        QCOMPARE(int(model.triangleCount()), triangles);
        // No corner is shared between triangles: each has nine position floats, nine normal floats
        // and six texture coordinates. The arrays are parallel, so their sizes must stay in step.
        QCOMPARE(model.positions.size(), size_t(triangles) * 9);
        QCOMPARE(model.normals.size(), size_t(triangles) * 9);
        QCOMPARE(model.uvs.size(), size_t(triangles) * 6);
        QCOMPARE(model.upAxis, upAxis);
        const VehicleModel::Bounds bounds = model.bounds();
        for (int axis = 0; axis < 3; ++axis) {
            QVERIFY(near(bounds.center[axis], centreAndExtents[size_t(axis)], 1e-4));
            QVERIFY(near(bounds.extents[axis], centreAndExtents[size_t(3 + axis)], 1e-4));
        }
        // Material 0 is the fallback, so the file's own materials start at index 1. This is why
        // the loop below adds one to m.
        QCOMPARE(model.materials.size(), 1 + materialColours.size() / 3);
        for (size_t m = 0; m < materialColours.size() / 3; ++m) {
            for (int c = 0; c < 3; ++c)
                QVERIFY(near(model.materials[m + 1].diffuse[c], materialColours[m * 3 + size_t(c)]));
        }
        // Every corner's normal must have unit length, whether it was read from the file or
        // computed, and also after the transform.
        for (size_t n = 0; n < model.normals.size(); n += 3) {
            const float length = std::sqrt(model.normals[n] * model.normals[n]
                + model.normals[n + 1] * model.normals[n + 1] + model.normals[n + 2] * model.normals[n + 2]);
            QVERIFY(near(length, 1.0, 1e-4));
        }
    }

    void boxCornersNormalsAndUvs()
    {
        const VehicleModel model = loadPackage(packed(QStringLiteral("box~hand.usda")));
        // Face 0 (+Z) becomes the fan (0, 1, 2), (0, 2, 3); the parent stretches X by 2 and
        // lifts everything by 0.25.
        QCOMPARE(corners(model, 0), (std::vector<float> { -1, -0.25f, 0.5f, 1, -0.25f, 0.5f, 1, 0.75f, 0.5f }));
        // The second triangle starts again at corner 0 and repeats corner 2. The heights are -0.5
        // + 0.25 = -0.25 and 0.5 + 0.25 = 0.75.
        QCOMPARE(corners(model, 1), (std::vector<float> { -1, -0.25f, 0.5f, 1, 0.75f, 0.5f, -1, 0.75f, 0.5f }));
        // Normals are found by triangle: with nine floats each, offset 36 below is the start of
        // triangle 4, the first of face 2, because each of the two quads before it makes two
        // triangles.
        QCOMPARE(
            std::vector<float>(model.normals.begin(), model.normals.begin() + 3), (std::vector<float> { 0, 0, 1 }));
        // Face 2 (+X): its normal stays a unit +X under the stretch.
        QCOMPARE(std::vector<float>(model.normals.begin() + 36, model.normals.begin() + 39),
            (std::vector<float> { 1, 0, 0 }));
        // Two triangles of three pairs, in the same fan order as the positions: corners 0, 1, 2
        // and then 0, 2, 3.
        QCOMPARE(std::vector<float>(model.uvs.begin(), model.uvs.begin() + 12),
            (std::vector<float> { 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1 }));
        // All twelve triangles use index 1, the one material of the file, and none falls back to
        // index 0.
        QCOMPARE(model.triangleMaterials, std::vector<int>(12, 1));
    }

    void wedgeSubsetAndComputedNormals()
    {
        const VehicleModel model = loadPackage(packed(QStringLiteral("wedge~hand.usda")));
        // Faces: two triangles, then three quads of two triangles each; the slope is the last.
        QCOMPARE(model.triangleMaterials, (std::vector<int> { 1, 1, 1, 1, 1, 1, 2, 2 }));
        // The subset's material is the one the last two triangles refer to, so index 2 must lead
        // to its path and not merely to a green colour.
        QCOMPARE(QString::fromStdString(model.materials[2].path), QStringLiteral("/Wedge/Looks/Green"));
        // The corner at the foot of the slope, (-0.5, 0.5, 0), is shared by the left side
        // (face normal times twice its area: (-1, 0, 0)), the bottom ((0, 0, -1), from the one
        // triangle of the quad that holds it) and both triangles of the slope ((0, 1, 1) each):
        // (-1, 2, 1) made unit.
        const std::vector<float> first = corners(model, 0);
        QCOMPARE(first, (std::vector<float> { -0.5f, -0.5f, 0, -0.5f, -0.5f, 1, -0.5f, 0.5f, 0 }));
        // The foot of the slope is the third corner of triangle 0, so its normal starts at float 2
        // × 3 = 6.
        const float* n = &model.normals[6];
        // The sum (-1, 2, 1) has length √(1 + 4 + 1) = √6. Averaging unit normals without weighing
        // them by area would give another direction.
        QVERIFY(near(n[0], -1 / std::sqrt(6.0)) && near(n[1], 2 / std::sqrt(6.0)) && near(n[2], 1 / std::sqrt(6.0)));
    }

    void packagedTexture()
    {
        // The picture is packed under the path the layer refers to, "./textures/paint.png" without
        // its leading "./".
        const VehicleModel model = loadPackage(packed(
            QStringLiteral("textured-quad~hand.usda"), { { QStringLiteral("textures/paint.png"), checkerPng() } }));
        QCOMPARE(model.textures.size(), size_t(1));
        // A material refers to its texture by index in the model's list, so 0 is a real texture
        // here and does not mean that there is none.
        QCOMPARE(model.materials[1].texture, 0);
        const ModelTexture& texture = model.textures.front();
        // A 2 × 2 picture halves once, to a single texel, and so gives two levels.
        QCOMPARE(texture.levels.size(), size_t(2));
        QCOMPARE(texture.levels[0].width, 2);
        QCOMPARE(texture.levels[1].width, 1);
        // Linear light: red is (1, 0, 0, 1); white is 1 everywhere; the 1 × 1 level averages.
        QCOMPARE(std::vector<float>(texture.levels[0].texels.begin(), texture.levels[0].texels.begin() + 4),
            (std::vector<float> { 1, 0, 0, 1 }));
        QCOMPARE(texture.levels[1].texels[3], 1.0f);
        // Red is 1 in two of four texels, so the average is 0.5. Alpha, checked above, is 1
        // throughout and stays 1.
        QVERIFY(near(texture.levels[1].texels[0], 0.5));
        // Vertex-interpolated coordinates follow the points.
        QCOMPARE(
            std::vector<float>(model.uvs.begin(), model.uvs.begin() + 6), (std::vector<float> { 0, 0, 1, 0, 1, 1 }));
    }

    void assetsOutsideThePackageAreNotFollowed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // This copy is altered further down, so the order of the writes matters: inside.usda needs
        // the original text and has to be written before the replacement.
        QByteArray layer = handFixture(QStringLiteral("textured-quad~hand.usda"));
        // A texture beside the folder, named through "..": not read; one inside: read.
        writeFile(folder.filePath(QStringLiteral("outside.png")), checkerPng());
        QDir(folder.path()).mkpath(QStringLiteral("model/textures"));
        writeFile(folder.filePath(QStringLiteral("model/textures/paint.png")), checkerPng());
        writeFile(folder.filePath(QStringLiteral("model/inside.usda")), layer);
        // The replacement changes the byte array in place. From here on the layer names
        // "../outside.png", and the package built at the end of this test relies on that.
        writeFile(folder.filePath(QStringLiteral("model/escape.usda")),
            layer.replace("./textures/paint.png", "../outside.png"));
        QCOMPARE(UsdModelReader::load(folder.filePath(QStringLiteral("model/inside.usda"))).textures.size(), size_t(1));
        // The texture left out is noted, and the model drawn in its material's colour.
        const QString leftOut = QStringLiteral(
            "[VehicleModelRenderer] Texture ../outside.png cannot be read; the material's colour is used instead");
        // The expected warning must be announced before the load that causes it. One call covers
        // one message, hence the second call before the packaged case.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(leftOut));
        QCOMPARE(UsdModelReader::load(folder.filePath(QStringLiteral("model/escape.usda"))).textures.size(), size_t(0));
        // The same inside a package: a path above its root names nothing.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(leftOut));
        // The picture really is in the package, at its root. The layer stands at the root too, so
        // ".." leads above it, and the reader must not settle for the entry of the same file name.
        QCOMPARE(loadPackage(UsdzPacker::pack({ { QStringLiteral("a.usda"), layer },
                                 { QStringLiteral("outside.png"), checkerPng() } }))
                     .textures.size(),
            size_t(0));
    }

    void tgaTexture()
    {
        // The picture is taken from a real package, under its full name in the archive.
        const UsdzArchive archive(readFile(sharedFixture(QStringLiteral("RoughnessTest.usdz"))));
        const std::optional<QByteArray> tga = archive.read("0/roughness.tga");
        QVERIFY(tga);
        const QImage image = TextureDecoder::decodeTga(*tga);
        QCOMPARE(image.size(), QSize(256, 256));
        // Stored bottom row first: the decoded image is upright. Its first stored pixel
        // (bytes 18..20, B G R) is the bottom-left pixel.
        const QColor bottomLeft = image.pixelColor(0, 255);
        // The pixel data follows the 18-byte TGA header. QColor takes red first, so the three
        // stored bytes are passed in reverse.
        QCOMPARE(bottomLeft, QColor(quint8((*tga)[20]), quint8((*tga)[19]), quint8((*tga)[18])));
        // The general decoder is given no name or format, so it has to recognise a TGA from the
        // bytes alone.
        QVERIFY(TextureDecoder::decode(*tga));
        // 100 bytes hold the whole header but only a fraction of the pixels. The result has to be
        // a null image, not a partly filled one.
        QVERIFY(TextureDecoder::decodeTga(tga->left(100)).isNull());
    }

    // ---- damaged and refused files

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        const QByteArray usdz = readFile(sharedFixture(QStringLiteral("BoxAnimated.usdz")));
        // The package's first entry is the crate layer. The offsets used below are positions in
        // this layer, not in the package.
        const QByteArray crate = UsdzArchive(usdz).data(UsdzArchive(usdz).entries().front());
        // Overwrites as many bytes as it is given in a fresh copy, so the length and all other
        // offsets stay the same and each row has a single fault.
        auto patched = [&](qsizetype at, const QByteArray& bytes) {
            QByteArray copy = crate;
            copy.replace(at, bytes.size(), bytes);
            return copy;
        };
        // Crates store their numbers with the lowest byte first: 20000, which is 0x4E20, becomes
        // 20 4E and six zero bytes.
        auto u64 = [](quint64 value) {
            QByteArray bytes;
            for (int i = 0; i < 8; ++i)
                bytes.append(char((value >> (8 * i)) & 0xFF));
            return bytes;
        };
        // The table of contents starts at 10636; sections: TOKENS at 9017, STRINGS at 9713,
        // FIELDS at 9745, FIELDSETS at 10183, PATHS at 10336, SPECS at 10515.
        QTest::newRow("truncated crate") << crate.left(9000)
                                         << "The model file is damaged: its table of contents lies outside the file.";
        // The cut leaves 64 bytes of the table of contents: its 8-byte count and 56 bytes of
        // sections. At 32 bytes a section that is one whole entry, fewer than the count promises.
        QTest::newRow("truncated table of contents") << crate.left(
            10700) << "The model file is damaged: a count in the table of contents is larger than the data behind it.";
        // The header keeps the position of the table of contents at byte 16, after an 8-byte mark
        // and 8 bytes of version.
        QTest::newRow("table of contents outside")
            << patched(16, u64(20000)) << "The model file is damaged: its table of contents lies outside the file.";
        // The sum skips the section count (8), the name of the first section (16) and its start
        // (8), and so lands on that section's size.
        QTest::newRow("section outside") << patched(10636 + 8 + 16 + 8, u64(1 << 20))
                                         << "The model file is damaged: its section TOKENS lies outside the file.";
        QTest::newRow("lying token count") << patched(
            9017, u64(0xFFFFFFFFull)) << "The model file is damaged: the token count is larger than the token data.";
        // The number after the token count is the unpacked size of the token text. A terabyte is
        // claimed, so the reader must refuse before it allocates.
        QTest::newRow("lying token size") << patched(9017 + 8,
            u64(1ull << 40)) << "The model file is damaged: a compressed block claims more data than it can hold.";
        QTest::newRow("lying string count") << patched(9713,
            u64(1ull << 40)) << "The model file is damaged: a count in the STRINGS is larger than the data behind it.";
        QTest::newRow("lying field count") << patched(9745,
            u64(1ull << 40)) << "The model file is damaged: a block of integers claims more values than it can hold.";
        // The paths section starts with the path count, and the number of stored entries is kept
        // separately. Only the first is raised here, so the two no longer agree.
        QTest::newRow("lying path count") << patched(
            10336, u64(1000)) << "The model file is damaged: the path count is larger than the paths stored.";
        QTest::newRow("lying SPECS count")
            << patched(10515, u64(0x7FFFFFFFFFFFull))
            << "The model file is damaged: a block of integers claims more values than it can hold.";
        // The version bytes follow the 8-byte mark, major first, so byte 9 is the minor number and
        // 0x0B makes it 11.
        QTest::newRow("untested version")
            << patched(9, QByteArray("\x0B", 1))
            << "The binary model layer has version 0.11.0, which this program cannot read "
               "(versions 0.7.0 to 0.10.0 are supported).";
        QTest::newRow("compressed zip entry")
            << UsdzPacker::pack({ { QStringLiteral("a.usda"), handFixture(QStringLiteral("box~hand.usda")) } }, 0)
            << "The model package holds a compressed file (a.usda); only packages with uncompressed files can be "
               "read.";
        // A zip ends with its end-of-directory record of at least 22 bytes. Cutting 30 removes it,
        // and without it the entries cannot be located.
        QTest::newRow("cut package") << usdz.left(usdz.size() - 30)
                                     << "The model package is damaged: its zip directory is missing.";
        QTest::newRow("not a model")
            << QByteArray("solid cube\nendsolid\n")
            << "The file is not a 3D model in a format this program reads (USDZ, USDC or USDA).";
        QTest::newRow("text syntax") << QByteArray("#usda 1.0\ndef Mesh \"M\" {\n  int[] a = [1, 2\n}\n")
                                     << "The model file cannot be read: expected ']' (line 4).";
        QTest::newRow("missing point") << QByteArray(
            "#usda 1.0\ndef Mesh \"M\" {\n int[] faceVertexCounts = [3]\n int[] faceVertexIndices = [0, 1, "
            "7]\n point3f[] points = [(0,0,0), (1,0,0), (0,1,0)]\n}\n")
                                       << "The model file is damaged: the mesh /M refers to a missing point.";
        // The one face claims four corners but there are just three indices. Every index is valid,
        // so it is the sum of the counts that gives the fault away.
        QTest::newRow("face sizes")
            << QByteArray("#usda 1.0\ndef Mesh \"M\" {\n int[] faceVertexCounts = [4]\n int[] "
                          "faceVertexIndices = [0, 1, 2]\n point3f[] points = [(0,0,0), (1,0,0), "
                          "(0,1,0)]\n}\n")
            << "The model file is damaged: the face sizes of the mesh /M do not match its vertex "
               "indices.";
        QString deep = QStringLiteral("#usda 1.0\n");
        for (int i = 0; i < 200; ++i)
            deep += QStringLiteral("def \"P%1\" {\n").arg(i);
        QTest::newRow("nesting") << deep.toUtf8()
                                 << "The model file cannot be read: prims are nested too deeply (line 66).";
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // The whole message is compared, so a file refused for another reason than the one
        // intended fails the row.
        QCOMPARE(readError([&] { loadPackage(bytes); }), message);
    }

    void handBuiltCrate()
    {
        // Shows that the builder's unaltered crate loads, so the refusals in craftedCrates come
        // from the damage and not from the builder.
        const VehicleModel model = loadPackage(UsdcCrateBuilder::triangle());
        QCOMPARE(model.triangleCount(), size_t(1));
        QCOMPARE(model.positions, (std::vector<float> { 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
        // Inside a package too.
        const VehicleModel packaged
            = loadPackage(UsdzPacker::pack({ { QStringLiteral("m.usdc"), UsdcCrateBuilder::triangle() } }));
        QCOMPARE(packaged.positions, model.positions);
        // A chain of 128 prims is still read and has no mesh in it. With 129 in craftedCrates this
        // marks both sides of the depth limit.
        QCOMPARE(loadPackage(UsdcCrateBuilder::chain(128)).triangleCount(), size_t(0));
    }

    void craftedCrates_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");

        // The builder is told to claim 2^40 array elements, which no file of this size can back.
        QTest::newRow("array count past the file") << UsdcCrateBuilder::triangle(
            1ull << 40) << "The model file is damaged: an array is longer than the data behind it.";
        QTest::newRow("paths nested too deeply")
            << UsdcCrateBuilder::chain(129) << "The model file is damaged: its prims are nested too deeply.";
        UsdcCrateBuilder outside;
        // The empty token is added first because the root path below refers to token 0.
        outside.token("");
        outside.pathCount = 2;
        // Each path entry holds a path index, a token index and a jump. A positive jump says where
        // the next sibling is, so 5 from entry 0 points to entry 5 of a list of two. The -2 marks
        // an entry with neither child nor sibling.
        outside.paths = { { 0, 0, 5 }, { 1, std::int32_t(outside.token("A")), -2 } };
        outside.specs = { { 0, {}, 7 } };
        QTest::newRow("sibling jump outside")
            << outside.build() << "The model file is damaged: the path tree is malformed.";
        // Counts far beyond what a file of a few kilobytes can hold, carried by a few bytes of
        // LZ4 data: refused before the reader makes room for them.
        const QString tooMuch = "The model file is damaged: it claims more data than a file of its size can hold.";
        UsdcCrateBuilder emptyTokens = UsdcCrateBuilder::triangleCrate();
        // The tokens are empty, so their text is almost nothing but terminators and packs very
        // small, while the reader would need a string for each of the 1,048,576.
        emptyTokens.extraEmptyTokens = 1 << 20;
        QTest::newRow("a million empty tokens") << emptyTokens.build() << tooMuch;
        const std::uint64_t manyPaths = 1 << 20;
        UsdcCrateBuilder paths = UsdcCrateBuilder::triangleCrate();
        QByteArray pathSection;
        // The section opens with the path count and the number of stored entries. Both are set to
        // the same value so that the check for a mismatch does not refuse the file first.
        UsdcCrateBuilder::put(pathSection, manyPaths, 8);
        UsdcCrateBuilder::put(pathSection, manyPaths, 8);
        // The three arrays are the path indices, the element tokens and the jumps, all zero and
        // each packed separately.
        for (int i = 0; i < 3; ++i)
            pathSection += UsdcCrateBuilder::zeroInts(manyPaths);
        paths.replacedSections["PATHS"] = pathSection;
        QTest::newRow("a million paths") << paths.build() << tooMuch;
        // 4 << 20 is 4,194,304 entries, or 16 MiB as 32-bit integers, against a file that
        // craftedCrates requires to be under 64 KiB.
        const std::uint64_t manySets = 4 << 20;
        UsdcCrateBuilder fieldSets = UsdcCrateBuilder::triangleCrate();
        QByteArray setSection;
        UsdcCrateBuilder::put(setSection, manySets, 8);
        fieldSets.replacedSections["FIELDSETS"] = setSection + UsdcCrateBuilder::zeroInts(manySets);
        QTest::newRow("four million field set entries") << fieldSets.build() << tooMuch;
        UsdcCrateBuilder loop;
        loop.token("");
        loop.pathCount = 2;
        // The root's jump of -1 says that a child follows. The child's jump of 0 says that a
        // sibling comes next, but the list ends there, so the walk has to check its position
        // before reading on.
        loop.paths = { { 0, 0, -1 }, { 1, std::int32_t(loop.token("A")), 0 } };
        loop.specs = { { 0, {}, 7 } };
        QTest::newRow("path walk past the end")
            << loop.build() << "The model file is damaged: the path tree is malformed.";
    }

    void craftedCrates()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Keeps the rows meaningful: the file has to be small for its claims to be out of
        // proportion.
        QVERIFY(bytes.size() < 64 * 1024);
        QCOMPARE(readError([&] { loadPackage(bytes); }), message);
    }

    // A polygon of many corners makes many triangles from a few bytes of text each; a model
    // with more than a vehicle icon can use is refused before they are made.
    void triangleLimit()
    {
        // A polygon of n corners makes n - 2 triangles, so this face alone is one over the limit,
        // and the plain triangle in front of it adds one more. The local name hides the corners
        // function inside this test.
        const size_t corners = UsdMeshExtractor::maxTriangles + 3;
        std::string text = "#usda 1.0\ndef Mesh \"M\" {\n    point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]\n"
                           "    int[] faceVertexCounts = [3, "
            + std::to_string(corners) + "]\n    int[] faceVertexIndices = [0, 1, 2, ";
        // Each corner adds two characters, "0,", so the room for all of them is reserved at once
        // instead of growing the text in steps.
        text.reserve(text.size() + corners * 2 + 16);
        for (size_t i = 0; i < corners; ++i)
            text += "0,";
        text += "]\n}\n";
        QCOMPARE(readError([&] { loadPackage(QByteArray::fromStdString(text)); }),
            QString("The model has more than 1000000 triangles, far more than a vehicle icon needs. Simplify it in "
                    "a 3D program and try again."));
    }

    // Every single damaged byte of a crate layer gives a model or a read error, never a
    // crash, a read outside the file or a runaway allocation (the sanitizers watch).
    void everyDamagedByteIsHandled()
    {
        const QByteArray usdz = readFile(sharedFixture(QStringLiteral("BoxAnimated.usdz")));
        const QByteArray crate = UsdzArchive(usdz).data(UsdzArchive(usdz).entries().front());
        int refused = 0;
        // Every byte of the header, the sections and the table of contents (from 9017 on);
        // every seventh byte of the value data between them.
        for (qsizetype at = 0; at < crate.size(); at += (at >= 88 && at < 9017) ? 7 : 1) {
            // Each round starts from the intact crate, so exactly one byte differs.
            QByteArray damaged = crate;
            // XOR with a value other than zero changes every byte, so no round tests the file
            // undamaged.
            damaged[at] = char(damaged[at] ^ 0xA5);
            // Both outcomes are allowed, since a changed value may still give a valid model. An
            // exception of another type is not caught by readError and fails the test.
            if (!readError([&] { loadPackage(damaged); }).isEmpty())
                ++refused;
        }
        // Guards against a loop that damages nothing of importance. The exact number is left open.
        QVERIFY(refused > 0);
    }

    void missingFileIsReported()
    {
        const QString message
            = readError([] { UsdModelReader::load(QStringLiteral("/nonexistent/folder/model.usdz")); });
        // Only the start is compared because the rest gives the reason for the failure. The
        // message names the file without its folder.
        QVERIFY(message.startsWith(QStringLiteral("The model file model.usdz cannot be opened: ")));
    }

    // What is no regular file is never opened: a FIFO would hold the reading thread for good.
    void hostileEntriesAreRefused_data() { wl::test::addHostileEntryRows(); }
    void hostileEntriesAreRefused()
    {
        QFETCH(wl::test::HostileEntry, entry);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("model.usdz"));
        WL_MAKE_HOSTILE_ENTRY(entry, path);
        // The watch has to be in place before the load, or an opening of the FIFO would go
        // unnoticed. It is null for entries that have nothing to watch.
        const std::unique_ptr<wl::test::FifoWatch> watch = wl::test::watchHostileEntry(entry, path);
        QCOMPARE(readError([&] { UsdModelReader::load(path); }),
            QStringLiteral("The model file model.usdz cannot be opened: ") + wl::test::hostileEntryReason(entry));
        // The right message is not enough: a reader could open the FIFO first and refuse it
        // afterwards.
        QVERIFY2(!watch || !watch->wasOpened(), "the FIFO was opened");
    }

    // A read nobody wants any more stops at once.
    void aCancelledReadStops()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("box.usda"));
        wl::test::writeFile(path, wl::test::readFile(wl::test::fixturePath(QStringLiteral("vehicles/box~hand.usda"))));
        std::atomic_bool cancelled { false };
        // The first load, with the flag clear, shows that the file is readable, so the exception
        // below can come only from the flag.
        QVERIFY(UsdModelReader::load(path, &cancelled).triangleCount() > 0);
        cancelled = true;
        // Cancelling is not a read error. It has its own exception type, which readError would let
        // through, so it is checked directly and cannot be taken for a damaged file.
        QVERIFY_THROWS_EXCEPTION(wl::CancelledError, UsdModelReader::load(path, &cancelled));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included after it.
WL_TEST_GUI_MAIN(TestUsdModelReader)
#include "tst_UsdModelReader.moc"
