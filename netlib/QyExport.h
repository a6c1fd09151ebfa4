#pragma once
// Marks what the session library exports; everything else stays inside it.
#define QY_EXPORT __attribute__((visibility("default")))
