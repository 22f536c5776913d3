/*
 * Defines the shared store and its whole-object reset.
 */
#include "engine/detdata.h"

namespace detdata {

Store dd;

// Nonzero initial values return too, such as `idt` = -2.
void reset_store() { dd = Store(); }

}  // namespace detdata
