// SheetGridRequest: a one-shot request of the editor's regions to the grid, served once and then
// cleared by the grid.
#pragma once

enum class SheetGridRequest { note, list, focus };
