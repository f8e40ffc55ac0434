// The standard controls of the skin layer, in one include.
#pragma once

#include "ui/button.h"
#include "ui/color_palette.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/list.h"
#include "ui/slider.h"
