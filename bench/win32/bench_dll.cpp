// bench_dll.cpp -- the plug-in measured as users run it: quorvel.dll loaded with
// LoadLibrary, every operation bound by the name the host binds, host screen records laid
// out as the host lays them out, and each operation family timed through the exports.
//
// Each figure is the median of several rounds, each round timing the operation and then
// its baseline for 10 ms apiece, and is printed as the median ratio to that baseline,
// measured in the same process: memcpy of the bytes the operation writes (the C library
// the DLL itself uses), one whole read of the file a loader reads, or one write and
// replace of the file a saver writes.
//
//   bench_dll [--rounds=N] [--filter=TEXT[|TEXT...]] [--simd=plain|sse2|ssse3|avx2]
//
// --simd sets QUORVEL_SIMD before the DLL is loaded, so that the figures of a lesser
// processor can be reproduced. Written for any Windows build: slots are pointer-sized.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/guarded_screen.h"
#include "support/scenes.h"

namespace {

using quorvel::bench::Scene;
using quorvel::test::GuardedScreen;
using Op = std::int32_t(QV_CALL*)(QvSlot, QvSlot, QvSlot, QvSlot);

constexpr std::int32_t kW = 640, kH = 480;
constexpr std::size_t kScreenBytes = static_cast<std::size_t>(kW) * kH;

HMODULE g_dll = nullptr;

// An operation by the name the host binds (_name@16 on 32-bit x86), else by its plain name.
Op bind(const char* name)
{
    const std::string decorated = std::string("_") + name + "@16";
    FARPROC f = GetProcAddress(g_dll, decorated.c_str());
    if (f == nullptr)
        f = GetProcAddress(g_dll, name);
    if (f == nullptr) {
        std::fprintf(stderr, "bench_dll: quorvel.dll does not export %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<Op>(reinterpret_cast<void*>(f));
}

// The operations the benchmark calls, bound once.
struct Ops {
    Op fset, tset, copyset, gcopy, gcopy2, gcopy2e, zoomcopy, polycopy, rotset, rotpos, rotclip, rotcopy;
    Op meshcpy, meshboxs, MeshBOX, mozcopy, fillcopy;
    Op PCP2Load, PCP2BLoad, PCPSaveA, PCPSaveD, PCPEncode, PCPDecode;
    Op Init, Get, GetF, Put, AllFree, Compress, LoadQV;
};

Ops bind_all()
{
    return {bind("zuvo_fset"),      bind("zuvo_tset"),     bind("zuvo_copyset"), bind("zuvo_gcopy"),
            bind("zuvo_gcopy2"),    bind("zuvo_gcopy2e"),  bind("zuvo_zoomcopy"), bind("zuvo_polycopy"),
            bind("zuvo_rotset"),    bind("zuvo_rotpos"),   bind("zuvo_rotclip"), bind("zuvo_rotcopy"),
            bind("zuvo_meshcpy"),   bind("zuvo_meshboxs"), bind("zuvo_MeshBOX"), bind("zuvo_mozcopy"),
            bind("zuvo_fillcopy"),  bind("zuvo_PCP2Load"), bind("zuvo_PCP2BLoad"), bind("zuvo_PCPSaveA"),
            bind("zuvo_PCPSaveD"),  bind("zuvo_PCPEncode"), bind("zuvo_PCPDecode"), bind("chibi_Init"),
            bind("chibi_Get"),      bind("chibi_GetF"),    bind("chibi_Put"),    bind("chibi_AllFree"),
            bind("chibi_Compress"), bind("chibi_LoadQV")};
}

QvSlot slot(const void* p) { return reinterpret_cast<QvSlot>(p); }
QvSlot slot(GuardedScreen& s) { return reinterpret_cast<QvSlot>(s.record()); }

// A screen as the host lays it out: in use, its mode (1 for an 8-bit palette screen, 0
// for a full-colour one) and the size of its pixel array filled in beside the fields the
// operations address.
struct HostScreenBuffer {
    GuardedScreen screen;
    HostScreenBuffer(std::int32_t w, std::int32_t h, int bpp, Scene scene, std::uint32_t seed = 1)
        : screen(w, h, bpp)
    {
        HostScreen* r = screen.record();
        r->in_use = 1;
        r->palette_mode = bpp == 1 ? 1 : 0;
        r->pixel_bytes = static_cast<std::int32_t>(screen.pixel_bytes());
        if (bpp == 1)
            quorvel::bench::fill_scene(screen, scene, seed);
        else
            screen.fill_random(seed);
    }
};

// ---- timing -----------------------------------------------------------------------------

double now_ns()
{
    static const double ns_per_tick = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return 1e9 / static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * ns_per_tick;
}

int g_rounds = 7;

// The time per call of one round: `fn` repeated for at least 10 ms.
double round_ns(const std::function<void()>& fn)
{
    int calls = 0;
    const double start = now_ns();
    double t = start;
    do {
        fn();
        ++calls;
        t = now_ns();
    } while (t - start < 10e6);
    return (t - start) / calls;
}

// A figure: the median time per call and the median ratio to the baseline. Each round
// times the operation and then the baseline, so that both meet the same load of the
// machine; the ratio is taken round by round.
struct Figure {
    double ns = 0;
    double ratio = 0;
};

Figure measure(const std::function<void()>& fn, const std::function<void()>& baseline)
{
    fn();
    baseline();
    std::vector<double> times, ratios;
    for (int round = 0; round < g_rounds; ++round) {
        const double t = round_ns(fn);
        times.push_back(t);
        ratios.push_back(t / round_ns(baseline));
    }
    std::sort(times.begin(), times.end());
    std::sort(ratios.begin(), ratios.end());
    return {times[times.size() / 2], ratios[ratios.size() / 2]};
}

// memcpy of `bytes` between two blocks of one allocation, the target a page multiple plus
// a skew past the source: the fastest of three skews, so that the baseline does not
// depend on where the allocator put two blocks (some distances make copies many times
// slower).
class MemcpyBaseline {
public:
    explicit MemcpyBaseline(std::size_t bytes) : bytes_(bytes), block_(2 * pages() + 8192, 1)
    {
        const std::size_t first = (4096 - reinterpret_cast<std::uintptr_t>(block_.data()) % 4096) % 4096;
        from_ = block_.data() + first;
        double best = 1e300;
        for (const std::size_t skew : {0, 64, 128}) {
            to_ = block_.data() + first + pages() + skew;
            const double t = round_ns([this] { copy(); });
            if (t < best) {
                best = t;
                skew_ = skew;
            }
        }
        to_ = block_.data() + first + pages() + skew_;
    }
    void copy() const
    {
        std::memcpy(to_, from_, bytes_);
        asm volatile("" : : "r"(to_) : "memory");
    }

private:
    std::size_t pages() const { return (bytes_ + 4095) / 4096 * 4096; }
    std::size_t bytes_;
    std::vector<std::uint8_t> block_;
    std::uint8_t* from_ = nullptr;
    std::uint8_t* to_ = nullptr;
    std::size_t skew_ = 0;
};

// One whole read of a file, through the C library as the plug-in reads.
std::function<void()> whole_read(const char* path)
{
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(1 << 22);
    return [path, buffer] {
        std::FILE* f = std::fopen(path, "rb");
        if (f == nullptr)
            return;
        const std::size_t got = std::fread(buffer->data(), 1, buffer->size(), f);
        std::fclose(f);
        asm volatile("" : : "r"(got) : "memory");
    };
}

// One write of `bytes` to a new file beside `path`, then a move over it, as savers replace.
// `durable`: the new file is flushed before the move, and the move written through, as a
// save does so that a crash leaves the old file or the new one.
std::function<void()> write_and_replace(const std::string& path, std::size_t bytes, bool durable = false)
{
    auto data = std::make_shared<std::vector<std::uint8_t>>(bytes, 7);
    return [path, data, durable] {
        const std::string scratch = path + ".new";
        HANDLE h = CreateFileA(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        DWORD wrote = 0;
        WriteFile(h, data->data(), static_cast<DWORD>(data->size()), &wrote, nullptr);
        if (durable)
            FlushFileBuffers(h);
        CloseHandle(h);
        MoveFileExA(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0));
    };
}

std::size_t file_size(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    return GetFileAttributesExA(path, GetFileExInfoStandard, &a) ? a.nFileSizeLow : 0;
}

// ---- reporting --------------------------------------------------------------------------

std::string g_filter;

// The filter is one text or several joined by '|'; a name is wanted when it holds any of them.
bool wanted(const std::string& name)
{
    if (g_filter.empty())
        return true;
    for (std::size_t from = 0;;) {
        const std::size_t bar = g_filter.find('|', from);
        const std::string part = g_filter.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
        if (!part.empty() && name.find(part) != std::string::npos)
            return true;
        if (bar == std::string::npos)
            return false;
        from = bar + 1;
    }
}

void report(const std::string& name, const Figure& f, const char* baseline)
{
    std::printf("%-52s %10.0f ns %7.2f x %s\n", name.c_str(), f.ns, f.ratio, baseline);
    std::fflush(stdout);
}

// Times `fn` against memcpy of `bytes`.
void against_memcpy(const std::string& name, std::size_t bytes, const std::function<void()>& fn)
{
    if (!wanted(name))
        return;
    const MemcpyBaseline memcpy_of(bytes);
    report(name, measure(fn, [&] { memcpy_of.copy(); }), "memcpy");
}

// ---- the families -----------------------------------------------------------------------

void transfers(const Ops& op)
{
    for (const Scene scene : {Scene::Game, Scene::Noise}) {
        const std::string at = std::string(" ") + quorvel::bench::scene_name(scene);
        HostScreenBuffer src(kW, kH, 1, scene), dst(kW, kH, 1, Scene::Flat);
        op.fset(slot(src.screen), 0, 0, 0);
        op.tset(slot(dst.screen), 0, 0, 0);
        against_memcpy("zuvo_gcopy 640x480" + at, kScreenBytes, [&] { op.gcopy(0, 0, kW, kH); });
        op.copyset(0, 0, kW, kH);
        against_memcpy("zuvo_gcopy2 key 0" + at, kScreenBytes, [&] { op.gcopy2(0, 0, 0, 0); });
        against_memcpy("zuvo_gcopy2e key 0" + at, kScreenBytes, [&] { op.gcopy2e(0, 0, 0, 0); });
        against_memcpy("zuvo_fillcopy dx 100 dy 60" + at, kScreenBytes, [&] { op.fillcopy(100, 60, 0, 0); });
        against_memcpy("zuvo_meshcpy 640x480" + at, kScreenBytes, [&] { op.meshcpy(0, 0, kW, kH); });
        against_memcpy("zuvo_meshboxs 640x480" + at, kScreenBytes, [&] { op.meshboxs(kW, kH, 7, 0); });
        against_memcpy("zuvo_MeshBOX 640x480" + at, kScreenBytes, [&] { op.MeshBOX(slot(dst.screen), kW, kH, 7); });
        for (const int block : {2, 8, 16})
            against_memcpy("zuvo_mozcopy block " + std::to_string(block) + at, kScreenBytes,
                           [&] { op.mozcopy(kW, kH, block, -1); });
        against_memcpy("zuvo_mozcopy block 8 key 0" + at, kScreenBytes, [&] { op.mozcopy(kW, kH, 8, 0); });

        op.copyset(160, 120, 320, 240);
        against_memcpy("zuvo_zoomcopy 320x240 to 640x480" + at, kScreenBytes, [&] { op.zoomcopy(kW, kH, 0, -1); });
        against_memcpy("zuvo_zoomcopy 320x240 to 640x480 key 0" + at, kScreenBytes,
                       [&] { op.zoomcopy(kW, kH, 0, 0); });
        against_memcpy("zuvo_polycopy 640x480 top 200" + at, kScreenBytes, [&] { op.polycopy(kW, kH, 200, 0); });
        op.copyset(120, 90, 400, 300);
        against_memcpy("zuvo_zoomcopy 400x300 to 640x480" + at, kScreenBytes, [&] { op.zoomcopy(kW, kH, 0, -1); });
        against_memcpy("zuvo_zoomcopy 400x300 to 640x480 key 0" + at, kScreenBytes,
                       [&] { op.zoomcopy(kW, kH, 0, 0); });
        op.copyset(0, 0, kW, kH);
        // At 1:1 the scaled copy does the work of the rectangle copy above.
        against_memcpy("zuvo_zoomcopy 640x480 1:1" + at, kScreenBytes, [&] { op.zoomcopy(kW, kH, 0, -1); });
        against_memcpy("zuvo_zoomcopy 640x480 1:1 key 0" + at, kScreenBytes, [&] { op.zoomcopy(kW, kH, 0, 0); });
        against_memcpy("zuvo_zoomcopy 640x480 to 400x300" + at, 400 * 300, [&] { op.zoomcopy(400, 300, 0, -1); });

        // A 256 x 256 rectangle turned 29.5 degrees (angle 149; 128 is unturned) about its
        // middle into a 350 x 350 area, which holds all of it; the baseline copies that area.
        op.rotpos(192, 112, 256, 256);
        op.rotclip(-1, 0, 0, 0);
        dst.screen.set_cursor(145, 65);
        for (const int key : {-1, 0})
            against_memcpy(std::string("zuvo_rotcopy 256x256 to 350x350 29.5deg") + (key >= 0 ? " key 0" : "") + at,
                           350 * 350, [&] {
                               op.rotset(static_cast<QvSlot>(-1), static_cast<QvSlot>(-1), 149, 0);
                               op.rotcopy(350, 350, 0, key);
                           });
        // The runtime benchmark's turn: 350 x 350 at 1:1 with sampling held to the 256 x 256
        // in its middle, the pixels outside left as they were.
        op.rotpos(0, 0, 350, 350);
        op.rotclip(47, 47, 256, 256);
        for (const int key : {-1, 0})
            against_memcpy(std::string("zuvo_rotcopy 350x350 1:1 window 256x256 29.5deg") + (key >= 0 ? " key 0" : "") +
                               at,
                           350 * 350, [&] {
                               op.rotset(static_cast<QvSlot>(-1), static_cast<QvSlot>(-1), 149, 0);
                               op.rotcopy(350, 350, -1, key);
                           });
        dst.screen.set_cursor(0, 0);
    }
}

constexpr int kSlot = 5, kOtherSlot = 6;

void bank(const Ops& op)
{
    op.Init(0, 0, 0, 0);
    for (const Scene scene : {Scene::Game, Scene::Noise}) {
        const std::string at = std::string(" ") + quorvel::bench::scene_name(scene);
        HostScreenBuffer from(kW, kH, 1, scene), to(kW, kH, 1, Scene::Flat);
        op.Get(slot(from.screen), kSlot, kW, kH);
        against_memcpy("chibi_Get 640x480 into a slot of that size" + at, kScreenBytes,
                       [&] { op.Get(slot(from.screen), kSlot, kW, kH); });
        against_memcpy("chibi_Put 640x480" + at, kScreenBytes, [&] { op.Put(slot(to.screen), kSlot, 0, 0); });
        against_memcpy("chibi_Get + chibi_Compress 640x480" + at, kScreenBytes, [&] {
            op.Get(slot(from.screen), kOtherSlot, kW, kH);
            op.Compress(kOtherSlot, 0, 0, 0);
        });
        op.Get(slot(from.screen), kSlot, kW, kH);
        op.Compress(kSlot, 0, 0, 0);
        for (const int offset : {0, 1}) {
            to.screen.set_cursor(offset, offset);
            against_memcpy(std::string("chibi_Put compressed 640x480") + (offset ? " at (1,1)" : "") + at, kScreenBytes,
                           [&] { op.Put(slot(to.screen), kSlot, 0, 0); });
        }
        // A screen-sized slot goes to (0, 0) whatever the cursor; on a larger screen the
        // slot is drawn row by row.
        HostScreenBuffer larger(kW + 8, kH + 8, 1, Scene::Flat);
        larger.screen.set_cursor(4, 4);
        against_memcpy("chibi_Put compressed 640x480 at (4,4) of 648x488" + at, kScreenBytes,
                       [&] { op.Put(slot(larger.screen), kSlot, 0, 0); });
        op.AllFree(0, 0, 0, 0);
    }
    HostScreenBuffer full(kW, kH, 3, Scene::Noise), full_to(kW, kH, 3, Scene::Noise, 2);
    op.GetF(slot(full.screen), kSlot, kW, kH);
    against_memcpy("chibi_GetF 640x480 24-bit into a slot of that size", 3 * kScreenBytes,
                   [&] { op.GetF(slot(full.screen), kSlot, kW, kH); });
    against_memcpy("chibi_Put 640x480 24-bit", 3 * kScreenBytes, [&] { op.Put(slot(full_to.screen), kSlot, 0, 0); });
    op.AllFree(0, 0, 0, 0);
}

void files(const Ops& op, const std::string& folder)
{
    for (const Scene scene : {Scene::Game, Scene::Noise}) {
        const std::string at = std::string(" ") + quorvel::bench::scene_name(scene);
        HostScreenBuffer image(kW, kH, 1, scene), onto(kW, kH, 1, Scene::Flat);
        const std::string path = folder + "\\bench_" + quorvel::bench::scene_name(scene) + ".pcp";
        // The plug-in's own saver writes the file the loaders read.
        if (op.PCPSaveA(slot(image.screen), slot(path.c_str()), kW, kH) > 0 || file_size(path.c_str()) == 0) {
            std::fprintf(stderr, "bench_dll: cannot write %s\n", path.c_str());
            return;
        }
        const std::size_t size = file_size(path.c_str());
        const std::string kb = " (" + std::to_string((size + 512) / 1024) + " KB)";
        const QvSlot name = slot(path.c_str()), no_pack = slot("");
        if (wanted("zuvo_PCP2Load" + at)) {
            const auto read = whole_read(path.c_str());
            report("zuvo_PCP2Load 640x480" + kb + at,
                   measure([&] { op.PCP2Load(slot(onto.screen), name, 0, no_pack); }, read), "whole read");
            report("chibi_LoadQV 640x480" + kb + at, measure([&] { op.LoadQV(kSlot, name, -1, no_pack); }, read),
                   "whole read");
            op.AllFree(0, 0, 0, 0);
        }
        const std::string saved = folder + "\\bench_saved.pcp";
        if (wanted("zuvo_PCPSave" + at)) {
            // Each saver against writing the bytes it wrote (the difference saver's default
            // reference is the area itself, so its file is one record): plainly, and with
            // the flush that a save makes. The first save of the name, made before the
            // timing, searches the folder for killed saves' files; the saves timed skip
            // that search, as a game's repeated saves of one file do.
            for (const auto& [saver, save] :
                 {std::pair<const char*, Op>{"zuvo_PCPSaveA", op.PCPSaveA}, {"zuvo_PCPSaveD", op.PCPSaveD}}) {
                const auto run = [&, save = save] { save(slot(image.screen), slot(saved.c_str()), kW, kH); };
                run();
                const std::size_t bytes = file_size(saved.c_str());
                const std::string label = std::string(saver) + " 640x480 (" + std::to_string(bytes) + " B)" + at;
                report(label, measure(run, write_and_replace(saved, bytes)), "write+replace");
                report(label, measure(run, write_and_replace(saved, bytes, true)), "write+flush+replace");
            }
        }
        against_memcpy("zuvo_PCPEncode+PCPDecode 640x480" + at, kScreenBytes, [&] {
            op.PCPEncode(slot(image.screen), kW, kH, 0);
            op.PCPDecode(slot(image.screen), kW, kH, 0);
        });
        DeleteFileA(path.c_str());
        DeleteFileA(saved.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) {
            g_rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--filter=", 0) == 0) {
            g_filter = arg.substr(9);
        } else if (arg.rfind("--simd=", 0) == 0) {
            // The C library's copy of the environment, which the plug-in reads.
            static std::string setting;
            setting = "QUORVEL_SIMD=" + arg.substr(7);
            _putenv(setting.c_str());
        } else {
            std::fprintf(stderr, "usage: bench_dll [--rounds=N] [--filter=TEXT[|TEXT...]] [--simd=plain|sse2|ssse3|avx2]\n");
            return 2;
        }
    }
    g_dll = LoadLibraryA("quorvel.dll");
    if (g_dll == nullptr) {
        std::fprintf(stderr, "bench_dll: cannot load quorvel.dll\n");
        return 1;
    }
    const Ops op = bind_all();
    char folder[MAX_PATH];
    if (GetTempPathA(sizeof folder, folder) == 0)
        std::strcpy(folder, ".");
    std::string dir = folder;
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    const char* simd = std::getenv("QUORVEL_SIMD");
    std::printf("quorvel.dll, %d-bit, median of %d rounds, QUORVEL_SIMD=%s\n", static_cast<int>(8 * sizeof(void*)),
                g_rounds, simd != nullptr ? simd : "(unset)");
    transfers(op);
    bank(op);
    files(op, dir);
    FreeLibrary(g_dll);
    return 0;
}
