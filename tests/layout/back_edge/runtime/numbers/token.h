// An include up the order, with no cycle: the layout check must refuse it.
#pragma once

#include "real_text/text.h"
