// In tests the edition's text set can be switched; it starts as English.
#include "tests/support/test_texts.h"

namespace quillon {
namespace {
const TextSet* current = &TEXTS_EN;
}

const TextSet& texts() { return *current; }

namespace test {
void use_texts(const TextSet& set) { current = &set; }
}  // namespace test

}  // namespace quillon
