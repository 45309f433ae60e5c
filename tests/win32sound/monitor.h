// monitor.h -- what the null sink played, as the sound test hears it: the growing recording
// of the sink's monitor (s16le, 2 channels, 44100 Hz) and a measure of the tone in a stretch
// of it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvel::test {

constexpr int kMonitorRate = 44100;
constexpr std::uint64_t kMonitorFrameBytes = 4;

// A Unix path as Windows programs under Wine name it.
inline std::string dos_path(const std::string& unix_path)
{
    using Convert = WCHAR*(CDECL*)(const char*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (convert != nullptr) {
        if (WCHAR* w = convert(unix_path.c_str())) {
            char out[MAX_PATH * 4] = {};
            WideCharToMultiByte(CP_ACP, 0, w, -1, out, sizeof out, nullptr, nullptr);
            HeapFree(GetProcessHeap(), 0, w);
            return out;
        }
    }
    return "Z:" + unix_path;
}

inline std::string env(const char* name)
{
    char value[4096] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

class Monitor {
public:
    explicit Monitor(const std::string& path) : path_(path) {}

    const std::string& path() const { return path_; }

    // Bytes recorded so far, in whole frames; 0 when there is no recording.
    std::uint64_t size() const
    {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        if (!GetFileAttributesExA(path_.c_str(), GetFileExInfoStandard, &a))
            return 0;
        const std::uint64_t bytes = (std::uint64_t{a.nFileSizeHigh} << 32) | a.nFileSizeLow;
        return bytes - bytes % kMonitorFrameBytes;
    }

    // Waits (up to `ms`) until the recording holds `bytes`.
    bool wait_for(std::uint64_t bytes, DWORD ms) const
    {
        const DWORD start = GetTickCount();
        while (size() < bytes) {
            if (GetTickCount() - start > ms)
                return false;
            Sleep(20);
        }
        return true;
    }

    // Samples of both channels, interleaved, from byte `from` to byte `to`.
    std::vector<std::int16_t> read(std::uint64_t from, std::uint64_t to) const
    {
        std::vector<std::int16_t> out;
        HANDLE f = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE || to <= from)
            return out;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(from);
        SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
        out.resize(static_cast<std::size_t>((to - from) / 2));
        DWORD got = 0;
        ReadFile(f, out.data(), static_cast<DWORD>(out.size() * 2), &got, nullptr);
        CloseHandle(f);
        out.resize(got / 2);
        return out;
    }

private:
    std::string path_;
};

// The tone in a stretch of recording: where it sounds (10 ms windows whose level is above
// a threshold), how loud it is there and at what frequency.
struct Heard {
    double start_s = 0;     // from the stretch's start
    double seconds = 0;     // from the first to the last window that sounds
    double rms = 0;         // of the sounding windows, 1 = full scale
    double hz = 0;          // from the median period of the sounding windows
    double left_rms = 0;
    double right_rms = 0;
};

inline Heard listen(const std::vector<std::int16_t>& stereo, double threshold = 0.02)
{
    Heard h;
    const std::size_t frames = stereo.size() / 2;
    const std::size_t window = kMonitorRate / 100;
    std::size_t first = SIZE_MAX, last = 0;
    for (std::size_t w = 0; w + window <= frames; w += window) {
        double sum = 0;
        for (std::size_t i = w; i < w + window; ++i) {
            const double m = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0;
            sum += m * m;
        }
        if (std::sqrt(sum / window) > threshold) {
            if (first == SIZE_MAX)
                first = w;
            last = w + window;
        }
    }
    if (first == SIZE_MAX)
        return h;
    h.start_s = static_cast<double>(first) / kMonitorRate;
    h.seconds = static_cast<double>(last - first) / kMonitorRate;
    // Level and pitch from the inside of the sounding stretch, away from its edges.
    const std::size_t from = first + window, to = last > 2 * window + first ? last - window : last;
    const auto mono = [&stereo](std::size_t i) { return (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0; };
    double sum = 0, left = 0, right = 0;
    // The pitch is the median period between rising zero crossings inside windows that
    // sound. A busy sound server drops or repeats short stretches; each spoils only the
    // periods it touches, where a count of crossings over the whole stretch took every
    // dropout for a lower pitch. A tone played at another rate moves every period.
    std::vector<double> periods;
    double last_rise = -1;
    bool armed = false;               // the signal was below the hysteresis band since the last rise
    std::size_t last_at_or_below = 0; // the last sample at or below zero
    for (std::size_t w = from; w < to; w += window) {
        const std::size_t end = std::min(w + window, to);
        double window_sum = 0;
        for (std::size_t i = w; i < end; ++i)
            window_sum += mono(i) * mono(i);
        const bool sounds = std::sqrt(window_sum / static_cast<double>(end - w)) > threshold;
        if (!sounds) {
            last_rise = -1;  // no period spans a silent window
            armed = false;
        }
        for (std::size_t i = w; i < end; ++i) {
            const double l = stereo[2 * i] / 32768.0, r = stereo[2 * i + 1] / 32768.0, m = (l + r) / 2;
            sum += m * m;
            left += l * l;
            right += r * r;
            if (!sounds)
                continue;
            if (m <= 0)
                last_at_or_below = i;
            // A little hysteresis, so that noise near zero does not count.
            if (m < -0.01) {
                armed = true;
            } else if (armed && m > 0.01 && last_at_or_below + 1 < stereo.size() / 2) {
                // Where the line between the last sample at or below zero and the next one
                // meets zero.
                const double a = mono(last_at_or_below), b = mono(last_at_or_below + 1);
                const double rise = static_cast<double>(last_at_or_below) + (b > a ? -a / (b - a) : 0);
                if (last_rise >= 0)
                    periods.push_back(rise - last_rise);
                last_rise = rise;
                armed = false;
            }
        }
    }
    const double n = to > from ? static_cast<double>(to - from) : 1;
    h.rms = std::sqrt(sum / n);
    h.left_rms = std::sqrt(left / n);
    h.right_rms = std::sqrt(right / n);
    if (!periods.empty()) {
        const auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
        std::nth_element(periods.begin(), middle, periods.end());
        h.hz = *middle > 0 ? kMonitorRate / *middle : 0;
    }
    return h;
}

// The level of a stretch as a whole.
inline double level(const std::vector<std::int16_t>& stereo)
{
    double sum = 0;
    for (const std::int16_t s : stereo)
        sum += (s / 32768.0) * (s / 32768.0);
    return stereo.empty() ? 0 : std::sqrt(sum / static_cast<double>(stereo.size()));
}

}  // namespace quorvel::test
