#pragma once

// The host's libraries are built with hidden visibility; what they offer is marked here.
#define VEK_MSN_API __attribute__((visibility("default")))
#define VEK_QNT_API __attribute__((visibility("default")))
