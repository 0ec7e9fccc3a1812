#include "sheets/SheetRules.h"

// The rule records are plain values read and written through their field tables.
