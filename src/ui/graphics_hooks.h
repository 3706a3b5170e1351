// The graphics-mode host hooks, installed whenever graphics mode is entered
// for an image.
#pragma once

#include "ui/menu.h"
#include "ui/text_output.h"
