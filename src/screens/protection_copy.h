#pragma once
// The protection pages' own wording.

#include <QString>

// `english` as the protection pages word it in the interface language: their own table's
// rendering, else the shared translation.
QString pc(const QString& english);
