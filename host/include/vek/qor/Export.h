#pragma once

// The host's libraries are built with hidden visibility; what they offer is marked here.
#define VEK_MSN_API __attribute__((visibility("default")))
#define VEK_QNT_API __attribute__((visibility("default")))
// The plain records of the global namespace, which both libraries and their clients share.
#define VEK_QOR_API __attribute__((visibility("default")))

// A member defined in the declarations themselves. Every library and plug-in built against
// them carries it in its export table, also when it never calls the member or the optimiser
// inlines every call: a plug-in offers the host's in-place members beside its own entry point.
#define VEK_IN_PLACE __attribute__((used))
