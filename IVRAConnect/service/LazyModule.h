// LazyModule: a part of the program built as a shared module of its own (the call engine, the
// device lists, the PDF view) and opened the first time it is used, so that the large libraries
// behind it load only then. The modules sit next to the executable.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace LazyModule {

// The address of `symbol` in the module `name` (the file `<name>.so`), which is opened the first
// time and kept open; null when the module or the symbol is missing, which is logged once.
// On the GUI thread.
QFunctionPointer resolve(const QString &name, const char *symbol);

// Where modules are looked for: the executable's own folder, then the folders added (tests add
// the build tree's).
QStringList searchPaths();
void addSearchPath(const QString &folder);

} // namespace LazyModule
