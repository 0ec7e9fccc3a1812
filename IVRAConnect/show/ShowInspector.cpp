#include "show/ShowInspector.h"

ShowInspector::ShowInspector(ShowEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor) { }
