#pragma once
// Small prepared models for the morph tests.

#include "morph/morph_document.h"
#include "support/models.h"
