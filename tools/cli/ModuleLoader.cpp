#include "cli/ModuleLoader.h"

#include <dlfcn.h>
#include <filesystem>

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

vek::qor::msn::PlannerDriver& loadFirepointDriver(const std::string& path) {
    using vek::qor::msn::PlannerDriverManager;

    // dlopen searches the library path for a bare name; a module is always a file named here.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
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
