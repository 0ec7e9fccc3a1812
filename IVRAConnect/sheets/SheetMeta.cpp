#include "sheets/SheetMeta.h"

// The workbook records are plain values read and written through their field tables.
