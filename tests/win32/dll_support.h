// dll_support.h -- what every DLL test needs: the loaded plug-in and its operations by name.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "plugin/operation_specs.h"

namespace quorvel::test {

// quorvel.dll from beside the test program, loaded once.
inline HMODULE plugin_module()
{
    static HMODULE dll = LoadLibraryW(L"quorvel.dll");
    return dll;
}

template <typename T>
const T* image_at(HMODULE base, DWORD rva)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(base) + rva);
}

// The headers of a module of this program's own width: PE32 on 32-bit x86, PE32+ on x64
// (whose optional header is larger, so that the data directories lie further on).
inline const IMAGE_NT_HEADERS* nt_headers(HMODULE base)
{
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return image_at<IMAGE_NT_HEADERS>(base, static_cast<DWORD>(dos->e_lfanew));
}

// The name the host binds: _name@16.
inline std::string decorated(const char* name) { return std::string("_") + name + "@16"; }

// Every export is a four-slot operation (stdcall on 32-bit x86); nullptr when the symbol
// is missing.
inline plugin::OperationFn operation(HMODULE dll, const std::string& symbol)
{
    return reinterpret_cast<plugin::OperationFn>(reinterpret_cast<void*>(GetProcAddress(dll, symbol.c_str())));
}

// An operation of the plug-in by its decorated name, as the host reaches it.
inline plugin::OperationFn host_op(const char* name) { return operation(plugin_module(), decorated(name)); }

// A copy of quorvel.dll under a name of its own, loaded as a module of its own: every
// process-wide setting (the open pack above all) starts as it does at load.
class FreshPlugin {
public:
    explicit FreshPlugin(const std::filesystem::path& dir)
    {
        wchar_t path[MAX_PATH] = {};
        if (plugin_module() == nullptr || GetModuleFileNameW(plugin_module(), path, MAX_PATH) == 0)
            return;
        const std::filesystem::path copy = dir / "quorvel-fresh.dll";
        std::filesystem::copy_file(path, copy);
        module_ = LoadLibraryW(copy.wstring().c_str());
    }
    ~FreshPlugin()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    FreshPlugin(const FreshPlugin&) = delete;
    FreshPlugin& operator=(const FreshPlugin&) = delete;

    HMODULE module() const noexcept { return module_; }

private:
    HMODULE module_ = nullptr;
};

}  // namespace quorvel::test
