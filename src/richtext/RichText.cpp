#include "richtext/RichText.h"

namespace qel::rtf {} // namespace qel::rtf
