// The text set of this edition, fixed when the executable is built.
#include "texts/text_set.h"

namespace quillon {

const TextSet& texts() { return QUILLON_EDITION_SET; }

}  // namespace quillon
