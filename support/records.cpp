#include "support/records.h"
