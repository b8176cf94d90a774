#pragma once
// Former home of TwipsRect: it lives in platform/twips.h now, beside the pixel conversion.
// Windows not yet built on the window kit still include this name.

#include "platform/twips.h"
