// A module that loads but offers no registration function.
extern "C" __attribute__((visibility("default"))) int firepointTestModuleVersion() {
    return 1;
}
