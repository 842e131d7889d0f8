#include "engine/ui/RectMask.h"

namespace eng {

FLIPFALL_REGISTER_COMPONENT(RectMask);

} // namespace eng
