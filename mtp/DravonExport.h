#pragma once

// Dravon is built with hidden visibility; only what carries this mark is its interface.
#define DRAVON_EXPORT __attribute__((visibility("default")))
