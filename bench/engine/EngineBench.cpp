// Listing and downloading through the engine's simulated back end: the engine's own cost
// (serialisation, JSON, partial-file handling) on top of plain file copies. The line rate of a
// real navigator is measured by hand with a device.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// The function pointers of the engine library, looked up by name at run time. The signatures have
// to match the library's exports exactly, because the cast in bind() checks nothing.
struct Engine {
    char* (*scan)();
    char* (*listFiles)(uint32_t, uint32_t);
    void (*freeString)(char*);
    int32_t (*downloadFile)(uint32_t, const char*, const char*);

    static const Engine& get()
    {
        // Loading runs once, on the first call, and later calls share the table. If load() throws,
        // the static stays uninitialised and the next call tries again.
        static const Engine engine = load();
        return engine;
    }

private:
    template<typename F>
    static void bind(void* handle, const char* name, F& target)
    {
        void* symbol = dlsym(handle, name);
        if (!symbol)
            throw std::runtime_error(std::string("Missing Kalam symbol: ") + name);
        target = reinterpret_cast<F>(symbol);
    }

    static Engine load()
    {
        // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails
        // at loading and not in the middle of a measurement. The handle is not closed, which keeps
        // the bound pointers valid until the process ends.
        void* handle = dlopen(DAZUDODA_LIBRARY_PATH, RTLD_NOW);
        if (!handle)
            throw std::runtime_error(std::string("Failed to load Kalam library: ") + dlerror());
        Engine engine{};
        bind(handle, "Kalam_Scan", engine.scan);
        bind(handle, "Kalam_ListFiles", engine.listFiles);
        bind(handle, "Kalam_FreeString", engine.freeString);
        bind(handle, "Kalam_DownloadFile", engine.downloadFile);
        // Initialisation is needed just once, so its pointer stays a local. It runs before the
        // table is returned, so no caller can reach the engine ahead of it.
        void (*init)() = nullptr;
        bind(handle, "Kalam_Init", init);
        init();
        return engine;
    }
};

// A simulated navigator in a fresh temporary folder, removed again at the end of the benchmark.
class Navigator {
public:
    Navigator()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string of our
        // own; afterwards the string holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "bench-navigator-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_root = pattern;
        fs::create_directories(m_root / "internal");
        // The stream is a temporary that is closed at the end of this statement, so the
        // description is complete on disk before the variable points the engine to it. The id
        // 65537 is the one the listing calls pass, and "internal" is the folder that storage()
        // returns.
        std::ofstream(m_root / "device.json")
            << R"({"name":"zumo XT2","manufacturer":"Garmin","model":"zumo XT2","serialNumber":"1",)"
            << R"("storages":[{"id":65537,"description":"Internal Storage","folder":"internal",)"
            << R"("maxCapacity":32000000000,"freeSpace":8000000000}]})";
        // The last argument overwrites an earlier value, so a new Navigator takes over from the
        // one before it. Two alive at once would share this one variable.
        setenv("DAZUDODA_SIMULATED_DEVICE", m_root.c_str(), 1);
    }
    ~Navigator()
    {
        std::error_code error;
        // The overload with an error code is used because a destructor must not throw; a folder
        // that cannot be removed is left behind silently.
        fs::remove_all(m_root, error);
    }
    // A copy would remove the same folder a second time, and possibly while the other object still
    // uses it.
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    const fs::path& root() const { return m_root; }
    fs::path storage() const { return m_root / "internal"; }

    // Both benchmarks call this after filling the storage and before they list or download. A null
    // answer and an empty JSON array both count as no device. The text belongs to the engine, so
    // it goes back through freeString.
    void scan() const
    {
        const Engine& engine = Engine::get();
        char* text = engine.scan();
        if (!text || std::strcmp(text, "[]") == 0)
            throw std::runtime_error("the simulated navigator was not found");
        engine.freeString(text);
    }

    // The id of the first entry of the top folder (the benchmarks put exactly one file there).
    uint32_t firstTopLevelId() const
    {
        const Engine& engine = Engine::get();
        char* text = engine.listFiles(65537, 0xFFFFFFFFu);
        if (!text)
            throw std::runtime_error("listing failed");
        const char* id = std::strstr(text, "\"id\":");
        // The key with its quotes and colon is 5 characters long, so parsing starts right at the
        // number: "id":42, gives 42. Without the key the result is 0. The pointer leads into the
        // engine's text, so the number is read before the text is freed.
        const uint32_t result = id ? uint32_t(std::strtoul(id + 5, nullptr, 10)) : 0;
        engine.freeString(text);
        return result;
    }

private:
    fs::path m_root;
};

void BM_ListFolder(benchmark::State& state)
{
    Navigator navigator;
    const auto count = state.range(0);
    for (int64_t i = 0; i < count; ++i) {
        char name[32];
        // The number is padded to five digits, so 7 becomes "Trip 00007.trip": 15 characters, well
        // within the buffer.
        std::snprintf(name, sizeof name, "Trip %05lld.trip", static_cast<long long>(i));
        std::ofstream(navigator.storage() / name) << "TRIP";
    }
    navigator.scan();
    const Engine& engine = Engine::get();
    for (auto _ : state) {
        char* text = engine.listFiles(65537, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(text);
        // Freeing is part of the timed work, since a caller has to do it for every listing;
        // without it the memory would grow with the iterations.
        engine.freeString(text);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ListFolder)->Arg(10)->Arg(100)->Arg(1000);

void BM_Download(benchmark::State& state)
{
    Navigator navigator;
    const auto size = state.range(0);
    {
        // The inner block closes the file before the scan, so the engine does not see a size that
        // is still missing buffered bytes.
        std::ofstream file(navigator.storage() / "Current.gpx", std::ios::binary);
        std::string chunk(64 * 1024, 'g');
        // The last piece is cut to what is left: 100,000 bytes would be written as 65,536 and then
        // 34,464.
        for (int64_t written = 0; written < size; written += int64_t(chunk.size()))
            file.write(chunk.data(), std::streamsize(std::min<int64_t>(int64_t(chunk.size()), size - written)));
    }
    navigator.scan();
    const uint32_t id = navigator.firstTopLevelId();
    // The target lies beside the storage folder, not in it, so it does not become an object of the
    // navigator, and it is still removed with the root. Each pass downloads to the same path
    // again.
    const std::string destination = (navigator.root() / "downloaded.gpx").string();
    const Engine& engine = Engine::get();
    for (auto _ : state) {
        if (engine.downloadFile(id, destination.c_str(), "0F8FAD5B-D9CB-469F-A165-70867728950E") < 1) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_Download)->Arg(64 * 1024)->Arg(4 * 1024 * 1024)->Arg(64 * 1024 * 1024);

} // namespace

BENCHMARK_MAIN();
