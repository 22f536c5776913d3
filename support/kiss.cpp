#include "support/kiss.h"
