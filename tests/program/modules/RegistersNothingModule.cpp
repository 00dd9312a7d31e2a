// A module whose registration function registers no driver.
extern "C" __attribute__((visibility("default"))) void Register_Firepoint() {}
