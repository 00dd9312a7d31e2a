#include "cli/ModuleLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "vek/qor/msn/FirepointDriver.h"
#include "vek/qor/msn/PlannerDriverManager.h"

namespace firepoint::tools {

std::vector<std::string> defaultModuleCandidates() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path directory = self.parent_path();
    return {(directory / FIREPOINT_INSTALLED_MODULE).lexically_normal().string(),
            (directory / FIREPOINT_BUILT_MODULE).lexically_normal().string()};
}

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Why the module file cannot be mapped safely, or empty. The loader maps a module's segments
// from the file: one cut short maps pages past its end, and the first touch of them ends the
// program with SIGBUS before the loader can say anything. A named pipe would hang it.
std::string unloadableModuleFile(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::string();  // the loader's own reason
    if (!S_ISREG(status.st_mode)) return "is not a regular file (a named pipe or a device): a module is a file";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::string();
    Elf64_Ehdr header{};
    if (std::fread(&header, sizeof header, 1, file.get()) != 1 || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return std::string();  // not a 64-bit ELF file: the loader says so
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const auto cutShort = [&](std::uint64_t needed) {
        return "is cut short: it holds " + std::to_string(size) + " bytes, its headers need " + std::to_string(needed);
    };
    const std::uint64_t headersEnd = header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (header.e_phoff > size || headersEnd > size) return cutShort(headersEnd);
    if (std::fseek(file.get(), static_cast<long>(header.e_phoff), SEEK_SET) != 0) return std::string();
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (std::fread(&segment, sizeof segment, 1, file.get()) != 1) return cutShort(headersEnd);
        if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
            return cutShort(segment.p_offset + segment.p_filesz);
        }
    }
    return std::string();
}

}  // namespace

vek::qor::msn::PlannerDriver& loadFirepointDriver(const std::string& path) {
    using vek::qor::msn::PlannerDriverManager;

    // dlopen searches the library path for a bare name; a module is always a file named here.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    if (const std::string problem = unloadableModuleFile(file); !problem.empty()) {
        throw ModuleLoadError("cannot open planner module " + path + ": " + problem);
    }
    dlerror();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw ModuleLoadError("cannot open planner module " + path + ": " +
                              (reason != nullptr ? reason : "unknown reason"));
    }
    dlerror();
    void* symbol = dlsym(handle, vek::qor::msn::kFirepointRegisterSymbol);
    if (symbol == nullptr) {
        // Nothing of the module has run yet, so it can go again.
        dlclose(handle);
        throw ModuleLoadError("planner module " + path + " has no function " + vek::qor::msn::kFirepointRegisterSymbol);
    }
    using RegisterFunction = void (*)();
    reinterpret_cast<RegisterFunction>(symbol)();

    vek::qor::msn::PlannerDriver* driver =
        PlannerDriverManager::getInstance().getDriverByName(CPLString(vek::qor::msn::kFirepointDriverName));
    if (driver == nullptr) {
        throw ModuleLoadError("planner module " + path + ": " + vek::qor::msn::kFirepointRegisterSymbol +
                              " registered no \"" + vek::qor::msn::kFirepointDriverName + "\" driver");
    }
    if (driver->pfnReplan == nullptr) {
        throw ModuleLoadError("planner module " + path + ": the \"" + vek::qor::msn::kFirepointDriverName +
                              "\" driver has no entry function");
    }
    return *driver;
}

}  // namespace firepoint::tools
