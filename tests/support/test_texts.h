#pragma once
#include "texts/text_set.h"

namespace quillon::test {

// Makes `set` the text set that texts() returns, until the next call.
void use_texts(const TextSet& set);

// Switches to `set` for one scope and back to English after it.
class ScopedTexts {
 public:
  explicit ScopedTexts(const TextSet& set) { use_texts(set); }
  ~ScopedTexts() { use_texts(TEXTS_EN); }
  ScopedTexts(const ScopedTexts&) = delete;
  ScopedTexts& operator=(const ScopedTexts&) = delete;
};

}  // namespace quillon::test
