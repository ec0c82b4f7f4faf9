#pragma once
// Small prepared models and the view recorder of the morph tests.

#include "morph/morph_document.h"
#include "support/models.h"
#include "support/view_recorder.h"
